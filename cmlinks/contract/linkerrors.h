#pragma once

#include <core/exception.h>
#include <core/result.h>

#include <QString>

namespace kv::cmlinks {

// A failed call of a link (the error that the link reported as its result),
// raised again by the caller with the link's message.
class EContactManagerException : public Exception {
public:
    using Exception::Exception;
};

// The value of a link call, or EContactManagerException with its message.
template <typename T>
T valueOrRaise(Result<T> result)
{
    if (!result.ok())
        throw EContactManagerException(result.error());
    return std::move(result).value();
}

} // namespace kv::cmlinks
