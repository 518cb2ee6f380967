#pragma once
// Fixture files that stand for the kernel's description of the disks.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <utility>

namespace fvtest {

inline void ScriviFileDiProva(const QString &file, const QByteArray &testo)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    ASSERT_EQ(f.write(testo), testo.size());
}

// A disk of <cartellaSys>/block: its device number ("8:16"), the removable
// flag and its partitions (name, device number).
inline void DiscoSysDiProva(const QString &cartellaSys, const QString &nome, const QByteArray &numero,
                            bool rimovibile, const QList<std::pair<QString, QByteArray>> &partizioni = {})
{
    const QString cartella = cartellaSys + "/block/" + nome;
    ASSERT_TRUE(QDir().mkpath(cartella));
    ScriviFileDiProva(cartella + "/dev", numero + "\n");
    ScriviFileDiProva(cartella + "/removable", rimovibile ? "1\n" : "0\n");
    for (const auto &[parte, n] : partizioni) {
        ASSERT_TRUE(QDir().mkpath(cartella + "/" + parte));
        ScriviFileDiProva(cartella + "/" + parte + "/dev", n + "\n");
        ScriviFileDiProva(cartella + "/" + parte + "/partition", "1\n");
    }
}

} // namespace fvtest
