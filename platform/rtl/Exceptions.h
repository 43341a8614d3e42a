/*
 * Gives every reported failure a common base that carries a changeable message, plus the message
 * texts themselves. The derived classes add no data, only a type to catch by, so a handler picks
 * its scope by the base it names. Code that raises an error takes one of the texts, fills in its
 * placeholder where it has one, and passes the result to the constructor.
 */
#pragma once
// The exception family of the whole code base. Every failure that the program reports derives
// from EQuarnelError; its message can be rewritten before it is raised again.

#include <exception>
#include <string>
#include <utility>

// Catch by reference: a copy caught by value would lose the derived type, and a message changed
// there would not reach the exception when it is raised again.
class EQuarnelError : public std::exception {
public:
  explicit EQuarnelError(std::string message) : FMessage(std::move(message)) {}
  // The pointer refers to FMessage, so it must not be used after SetMessage or once the exception
  // is gone.
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }

private:
  std::string FMessage;
};

// A silent abort: callers unwind without showing anything.
class EAbort : public EQuarnelError {
public:
  EAbort() : EQuarnelError("Operation aborted") {}
  explicit EAbort(std::string message) : EQuarnelError(std::move(message)) {}
};

// Constructors are not inherited by themselves, so the macro declares one that hands the message
// on to Base. Base must already be declared at that point.
#define QUARNEL_DECLARE_ERROR(Name, Base)                                   \
  class Name : public Base {                                                \
  public:                                                                   \
    explicit Name(std::string message) : Base(std::move(message)) {}        \
  };

// Order matters, since a base has to come before its children. Integer and floating point errors
// are separate branches: a handler for EMathError catches EZeroDivide but not EDivByZero.
QUARNEL_DECLARE_ERROR(EConvertError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EListError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EStringListError, EListError)
QUARNEL_DECLARE_ERROR(EAssertionFailed, EQuarnelError)
QUARNEL_DECLARE_ERROR(EInvalidCast, EQuarnelError)
QUARNEL_DECLARE_ERROR(EAbstractError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EInOutError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EIntError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EDivByZero, EIntError)
QUARNEL_DECLARE_ERROR(EIntOverflow, EIntError)
QUARNEL_DECLARE_ERROR(EMathError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EZeroDivide, EMathError)
QUARNEL_DECLARE_ERROR(EInvalidOp, EMathError)
QUARNEL_DECLARE_ERROR(EOverflow, EMathError)
QUARNEL_DECLARE_ERROR(EXMLError, EQuarnelError)

// The platform's texts for the errors above.
inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* SInvalidFloat = "'%s' is not a valid floating point value";
// The %s takes the rejected input, which the StrTo functions fill in through Subst.
inline constexpr const char* SInvalidDate = "'%s' is not a valid date";
inline constexpr const char* SInvalidDateTime = "'%s' is not a valid date and time";
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SDivByZero = "Division by zero";
inline constexpr const char* SZeroDivide = "Floating point division by zero";
inline constexpr const char* SInvalidOp = "Invalid floating point operation";
inline constexpr const char* SInvalidCast = "Invalid class typecast";
inline constexpr const char* SAbstractError = "Abstract Error";
inline constexpr const char* SAssertionFailed = "Assertion failure";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted list";
inline constexpr const char* SInvalidBoolean = "'%s' is not a valid boolean value";
inline constexpr const char* SInvalidTime = "'%s' is not a valid time";
// The two encode texts have no placeholder and are raised as they stand.
inline constexpr const char* SDateEncodeError = "Invalid argument to date encode";
inline constexpr const char* STimeEncodeError = "Invalid argument to time encode";
inline constexpr const char* SInvalidFormat = "Format '%s' invalid or incompatible with argument";
inline constexpr const char* SArgumentMissing = "No argument for format '%s'";
inline constexpr const char* SFOpenError = "Cannot open file \"%s\". %s";
inline constexpr const char* SFCreateError = "Cannot create file \"%s\". %s";
