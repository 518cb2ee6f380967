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
        if (posti_.empty())
            posti_.resize(iniziale_);
        size_t i = posto(posti_, k);
        if (posti_[i].usato)
            return valori_[posti_[i].indice];
        T v = calcola();
        if (2 * (valori_.size() + 1) > posti_.size()) {
            std::vector<Posto> piuGrandi(2 * posti_.size());
            for (const Posto &p : posti_)
                if (p.usato)
                    piuGrandi[posto(piuGrandi, p.chiave)] = p;
            posti_.swap(piuGrandi);
            i = posto(posti_, k);
        }
        posti_[i] = Posto{k, uint32_t(valori_.size()), true};
        valori_.push_back(std::move(v));
        return valori_.back();
    }

private:
    // The keys alone, small, where the look-ups go; the values apart, in
    // the order they were kept.
    struct Posto {
        uint64_t chiave = 0;
        uint32_t indice = 0;
        bool usato = false;
    };
    // Where `k` is, or the free place where it goes. Codes differ mostly in
    // their last bytes, the high half of the key: both halves are folded
    // into the bits that pick the place.
    static size_t posto(const std::vector<Posto> &posti, uint64_t k)
    {
        const size_t maschera = posti.size() - 1;
        size_t i = size_t(((k ^ (k >> 32)) * 0x9E3779B97F4A7C15ULL) >> 32) & maschera;
        while (posti[i].usato && posti[i].chiave != k)
            i = (i + 1) & maschera;
        return i;
    }

    size_t iniziale_;
    std::vector<Posto> posti_;
    std::vector<T> valori_;
};

} // namespace fv
