#pragma once
// What is worked out once for each code of eight bytes met (a field code of
// the records, as its bytes stand), then kept: a table in open addressing,
// a power of two in size and never more than half full, for look-ups made
// once per value of a long file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace fv {

template <typename T>
class TabellaOttoByte {
public:
    explicit TabellaOttoByte(size_t iniziale) : iniziale_(iniziale) {}

    // The eight bytes at `byte` as one key.
    static uint64_t chiave(const char *byte)
    {
        uint64_t k;
        std::memcpy(&k, byte, sizeof k);
        return k;
    }

    // The value kept for `k`; the first time, what `calcola()` gives, kept
    // only when it returns (an exception keeps nothing). The reference holds
    // until the next value is kept.
    template <typename Calcola>
    const T &valore(uint64_t k, Calcola &&calcola)
    {
        if (voci_.empty())
            voci_.resize(iniziale_);
        size_t i = posto(voci_, k);
        if (voci_[i].usata)
            return voci_[i].valore;
        T v = calcola();
        if (2 * (usate_ + 1) > voci_.size()) {
            std::vector<Voce> piuGrande(2 * voci_.size());
            for (Voce &w : voci_)
                if (w.usata)
                    piuGrande[posto(piuGrande, w.chiave)] = std::move(w);
            voci_.swap(piuGrande);
            i = posto(voci_, k);
        }
        voci_[i] = Voce{k, true, std::move(v)};
        ++usate_;
        return voci_[i].valore;
    }

private:
    struct Voce {
        uint64_t chiave = 0;
        bool usata = false;
        T valore{};
    };
    static size_t posto(const std::vector<Voce> &tabella, uint64_t k)
    {
        const size_t maschera = tabella.size() - 1;
        // Codes differ mostly in their last bytes, the high half of the key:
        // both halves are folded into the bits that pick the slot.
        size_t i = size_t(((k ^ (k >> 32)) * 0x9E3779B97F4A7C15ULL) >> 32) & maschera;
        while (tabella[i].usata && tabella[i].chiave != k)
            i = (i + 1) & maschera;
        return i;
    }

    size_t iniziale_;
    std::vector<Voce> voci_;
    size_t usate_ = 0;
};

} // namespace fv
