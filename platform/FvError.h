#pragma once
// Errors raised to the caller by the few classes that do so (registry, unzip,
// database registry), carrying the number, source and description the way the
// callers expect them.
#include <QString>
#include <stdexcept>
#include <cstdint>

namespace fv {

// Base of the numbers of errors defined by components.
constexpr int32_t vbObjectError = -2147221504;

// Numbers of the run-time errors the code raises itself.
enum ErroreRuntime : int32_t {
    ErrInvalidProcedureCall = 5,
    ErrOverflow = 6,
    ErrTypeMismatch = 13,
    ErrFileNotFound = 53,
    ErrPathNotFound = 76,
};

class FvError : public std::runtime_error {
public:
    FvError(int32_t number, QString source, QString description)
        : std::runtime_error(description.toStdString()),
          number_(number), source_(std::move(source)), description_(std::move(description)) {}

    int32_t number() const { return number_; }
    const QString &source() const { return source_; }
    const QString &description() const { return description_; }

private:
    int32_t number_;
    QString source_;
    QString description_;
};

} // namespace fv
