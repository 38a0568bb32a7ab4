#pragma once

#include "linkwire.h"

#include <contract/orvunknown.h>

#include <QHash>
#include <QList>

#include <functional>
#include <tuple>
#include <utility>

namespace kv::cmlinks {

// The contract interfaces a link object may answer for across a process
// boundary (the built-in manager's editing interfaces open windows in the
// caller's own process and are not among them).
QList<QUuid> remotableInterfaces();

// Turns request frames into calls of a link object's interface methods. One
// table for the whole contract, filled from the interface declarations, so a
// method reaches the server with exactly the arguments it declares.
class LinkDispatcher {
public:
    LinkDispatcher();

    wire::Reply dispatch(IOrvUnknown &object, const wire::Request &request) const;

private:
    using Call = std::function<wire::Reply(IOrvUnknown &, const QVariantList &)>;

    template <typename Interface, typename R, typename... Args>
    void add(const char *name, Result<R> (Interface::*method)(Args...))
    {
        m_calls.insert(key(Interface::iid(), name), [method](IOrvUnknown &object, const QVariantList &arguments) {
            auto *target = queryInterface<Interface>(&object);
            if (!target)
                return wire::failure(QStringLiteral("The link object does not support this interface."));
            if (arguments.size() != qsizetype(sizeof...(Args)))
                return wire::failure(QStringLiteral("Wrong number of arguments."), ErrorKind::InvalidInput);
            return invoke(target, method, arguments, std::index_sequence_for<Args...>{});
        });
    }

    template <typename Interface, typename R, typename... Args, std::size_t... I>
    static wire::Reply invoke(Interface *target, Result<R> (Interface::*method)(Args...),
                              const QVariantList &arguments, std::index_sequence<I...>)
    {
        return wire::toReply<R>((target->*method)(wire::fromWire<std::decay_t<Args>>(arguments.at(I))...));
    }

    static QByteArray key(const QUuid &iid, const char *name) { return iid.toByteArray() + '.' + name; }

    QHash<QByteArray, Call> m_calls;
};

} // namespace kv::cmlinks
