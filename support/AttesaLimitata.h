#pragma once
// Questions to the file system that may never come back: a share whose
// server is gone can keep statvfs or access waiting for minutes, or for
// ever. Each question runs on a thread of its own; the caller waits for the
// answers until a deadline, and a question still open then is left behind
// (its thread ends when the system answers at last, and its answer is
// dropped).
#include <QList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace dicor {

template <class T>
QList<std::optional<T>> EseguiConAttesa(const QList<std::function<T()>> &domande, int attesaMs)
{
    struct Stato {
        std::mutex mutex;
        std::condition_variable fatto;
        std::vector<std::optional<T>> risposte;
        qsizetype mancanti = 0;
    };
    auto stato = std::make_shared<Stato>();
    stato->risposte.resize(domande.size());
    stato->mancanti = domande.size();
    for (qsizetype i = 0; i < domande.size(); ++i) {
        std::thread([stato, i, domanda = domande.at(i)] {
            std::optional<T> risposta = domanda();
            std::lock_guard blocco(stato->mutex);
            stato->risposte[i] = std::move(risposta);
            --stato->mancanti;
            stato->fatto.notify_all();
        }).detach();
    }
    std::unique_lock blocco(stato->mutex);
    stato->fatto.wait_for(blocco, std::chrono::milliseconds(attesaMs), [&] { return stato->mancanti == 0; });
    // A copy: the threads left behind may still write into the state.
    return QList<std::optional<T>>(stato->risposte.begin(), stato->risposte.end());
}

template <class T>
std::optional<T> EseguiConAttesa(std::function<T()> domanda, int attesaMs)
{
    return EseguiConAttesa<T>(QList<std::function<T()>>{std::move(domanda)}, attesaMs).constFirst();
}

} // namespace dicor
