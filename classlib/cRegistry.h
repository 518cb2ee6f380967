#pragma once
// cRegistry: all of the program's work in the settings registry (its own
// settings, the recent-files list, the keys of other programs it reads, file
// type registration). Set where the object points (ClassKey, SectionKey,
// ValueKey, ValueType, Default), then read Value() or assign setValue().
// No member keeps anything open between calls.
//
// The registry itself is the file-backed store of classlib/RegistryStore.h.
// Failures are raised as fv::FvError with the numbers below and the source
// "FVClass.cRegistry".
#include "platform/FvError.h"
#include <QStringList>
#include <QVariant>
#include <cstdint>

enum ERegistryClassConstants : uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
};

enum ERegistryValueTypes : int32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_LITTLE_ENDIAN = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    REG_RESOURCE_LIST = 8,
    REG_FULL_RESOURCE_DESCRIPTOR = 9,
    REG_RESOURCE_REQUIREMENTS_LIST = 10,
};

// Error numbers raised by cRegistry.
constexpr int32_t ErrRegistryFailed = 26001;
constexpr int32_t ErrRegistrySetValue = fv::vbObjectError + 27049;
constexpr int32_t ErrRegistryEnumerate = fv::vbObjectError + 27050;
constexpr int32_t ErrRegistryAssociationItems = fv::vbObjectError + 27052;
constexpr int32_t ErrRegistryAssociationClass = fv::vbObjectError + 27053;

class cRegistry {
public:
    // True when SectionKey exists under ClassKey.
    bool KeyExists() const;
    // Creates SectionKey and its missing parents; true, or raises 26001.
    bool CreateKey();
    // Deletes SectionKey (which must have no subkeys); true, or raises 26001.
    bool DeleteKey();
    // Deletes ValueKey of SectionKey; true, or raises 26001.
    bool DeleteValue();

    // Reads ValueKey: a QString (text types), an int (the two DWORD types)
    // or a QByteArray (every other type). A value that cannot be read gives
    // a copy of Default and leaves ValueType alone; otherwise ValueType takes
    // the stored type. An expandable text comes back with its %NAME%
    // references replaced from the environment.
    QVariant Value();
    // Writes ValueKey as ValueType (creating the key first):
    //   REG_SZ / REG_EXPAND_SZ: the argument as text, stored as the type the
    //     caller set; the empty text writes nothing (the old value stays).
    //   REG_BINARY: a QByteArray, else raises 26001 with no source or text.
    //   REG_DWORD / REG_DWORD_BIG_ENDIAN: an integer that fits 32 bits,
    //     stored as a little-endian REG_DWORD; anything else writes nothing.
    //   any other type: raises vbObjectError + 27049.
    void setValue(const QVariant &value);

    // The names of the values (of the direct subkeys) of SectionKey, in the
    // store's enumeration order; sKeyNames[0] is the first (the class's
    // index 1). Always true; a missing key gives none.
    bool EnumerateValues(QStringList &sKeyNames, long &iKeyCount);
    bool EnumerateSections(QStringList &sSect, long &iSectCount);

    // Registers a file type sAssociation (extension without dot) for an
    // executable, under HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
    void CreateEXEAssociation(const QString &sExePath, const QString &sClassName,
                              const QString &sClassDescription, const QString &sAssociation,
                              const QString &sOpenMenuText = QStringLiteral("&Open"),
                              bool bSupportPrint = false,
                              const QString &sPrintMenuText = QStringLiteral("&Print"),
                              bool bSupportNew = false,
                              const QString &sNewMenuText = QStringLiteral("&New"),
                              bool bSupportInstall = false,
                              const QString &sInstallMenuText = QString(),
                              long lDefaultIconIndex = -1);
    // Adds shell verbs to a registered class: vItems is a flat list of
    // triples Name, Text, Command.
    void CreateAdditionalEXEAssociations(const QString &sClassName, const QStringList &vItems);

    ERegistryValueTypes ValueType() const { return valueType_; }
    void setValueType(ERegistryValueTypes t) { valueType_ = t; }
    void setValueType(int32_t t) { valueType_ = static_cast<ERegistryValueTypes>(t); }
    ERegistryClassConstants ClassKey() const { return classKey_; }
    void setClassKey(ERegistryClassConstants k) { classKey_ = k; }
    void setClassKey(uint32_t k) { classKey_ = static_cast<ERegistryClassConstants>(k); }
    QString SectionKey() const { return sectionKey_; }
    void setSectionKey(const QString &s) { sectionKey_ = s; }
    QString ValueKey() const { return valueKey_; }
    void setValueKey(const QString &s) { valueKey_ = s; }
    QVariant Default() const { return default_; }
    void setDefault(const QVariant &v) { default_ = v; }

private:
    ERegistryClassConstants classKey_ = static_cast<ERegistryClassConstants>(0);
    QString sectionKey_;
    QString valueKey_;
    ERegistryValueTypes valueType_ = REG_NONE;
    QVariant default_;

    void writeClassValue(const QString &text);
    QString setValueText(const QVariant &value) const;
};

// Replaces the %NAME% references of text with the environment's values;
// unknown names stay as written.
QString ExpandEnvironmentText(const QString &text);
