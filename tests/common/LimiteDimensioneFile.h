#pragma once
// A cap on the size of the files this process writes, for as long as the
// object lives: a write beyond it fails with EFBIG ("File too large"), as a
// full disk fails one with ENOSPC, without filling any disk.
#include <csignal>
#include <sys/resource.h>

namespace fvtest {

class LimiteDimensioneFile {
public:
    explicit LimiteDimensioneFile(rlim_t byte)
    {
        ::getrlimit(RLIMIT_FSIZE, &prima_);
        // Without this the write beyond the cap ends the process.
        segnale_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = prima_;
        r.rlim_cur = byte;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LimiteDimensioneFile()
    {
        ::setrlimit(RLIMIT_FSIZE, &prima_);
        std::signal(SIGXFSZ, segnale_);
    }
    LimiteDimensioneFile(const LimiteDimensioneFile &) = delete;
    LimiteDimensioneFile &operator=(const LimiteDimensioneFile &) = delete;

private:
    rlimit prima_{};
    void (*segnale_)(int) = nullptr;
};

} // namespace fvtest
