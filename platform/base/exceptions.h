// The class library's exception classes that the library raises and catches.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception
{
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// Declares a subclass that only narrows the type, as the class library's do.
#define QM_DECLARE_EXCEPTION(Name, Base) \
    class Name : public Base             \
    {                                    \
    public:                              \
        using Base::Base;                \
    }

QM_DECLARE_EXCEPTION(EStreamError, Exception);
QM_DECLARE_EXCEPTION(EFCreateError, EStreamError);
QM_DECLARE_EXCEPTION(EFOpenError, EStreamError);
QM_DECLARE_EXCEPTION(EReadError, EStreamError);
QM_DECLARE_EXCEPTION(EWriteError, EStreamError);
QM_DECLARE_EXCEPTION(EListError, Exception);
QM_DECLARE_EXCEPTION(EConvertError, Exception);
QM_DECLARE_EXCEPTION(EAbstractError, Exception);
QM_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
QM_DECLARE_EXCEPTION(EOutOfMemory, Exception);
QM_DECLARE_EXCEPTION(EInOutError, Exception);
QM_DECLARE_EXCEPTION(EInvalidCast, Exception);
