#include "classlib/ProgramSettings.h"

namespace fvsettings {

QString makerKey()
{
    return QStringLiteral("Software\\Dezodivavav Falvena\\");
}

QString programKey()
{
    return makerKey() + QStringLiteral("Dicor2016");
}

cRegistry programRegistry()
{
    cRegistry r;
    r.setClassKey(HKEY_CURRENT_USER);
    r.setSectionKey(programKey());
    r.setValueType(REG_SZ);
    return r;
}

QString readString(const QString &name, const QString &defaultText)
{
    cRegistry r = programRegistry();
    r.setValueKey(name);
    r.setDefault(defaultText);
    const QVariant v = r.Value();
    if (v.metaType().id() == QMetaType::QByteArray)
        return defaultText;
    return v.toString();
}

void writeString(const QString &name, const QString &text)
{
    cRegistry r = programRegistry();
    r.setValueKey(name);
    r.setValue(text);
}

std::optional<int32_t> readDword(const QString &name)
{
    cRegistry r = programRegistry();
    r.setValueKey(name);
    r.setValueType(REG_DWORD);
    const QVariant v = r.Value();
    if (!v.isValid() || v.metaType().id() != QMetaType::Int)
        return std::nullopt;
    return v.toInt();
}

void writeDword(const QString &name, int32_t value)
{
    cRegistry r = programRegistry();
    r.setValueKey(name);
    r.setValueType(REG_DWORD);
    r.setValue(QVariant::fromValue<int>(value));
}

} // namespace fvsettings
