#pragma once

#include <QUuid>

#include <memory>

namespace kv::cmlinks {

// The identity every link object answers for: a caller holds the object
// through this and asks it for the interfaces it needs by interface id. A
// null answer means "not supported" and the caller goes without the feature.
// Objects are shared (std::shared_ptr stands for the reference count).
class IOrvUnknown {
public:
    virtual ~IOrvUnknown() = default;
    // The object seen as the interface `iid` (a pointer to that interface
    // type), or nullptr. The pointer lives as long as the object.
    virtual void *QueryInterface(const QUuid &iid) = 0;
};

using LinkRef = std::shared_ptr<IOrvUnknown>;

template <typename Interface>
Interface *queryInterface(IOrvUnknown *object)
{
    return object ? static_cast<Interface *>(object->QueryInterface(Interface::iid())) : nullptr;
}

template <typename Interface>
Interface *queryInterface(const LinkRef &object)
{
    return queryInterface<Interface>(object.get());
}

// Base of a link object that answers for exactly the listed interfaces:
//   class MyLink : public LinkObject<IOrvContactManager, IOrvModuleConfiguration> { ... };
template <typename... Interfaces>
class LinkObject : public IOrvUnknown, public Interfaces... {
public:
    void *QueryInterface(const QUuid &iid) override
    {
        void *found = nullptr;
        ((found == nullptr && iid == Interfaces::iid() ? (found = static_cast<Interfaces *>(this)) : nullptr),
         ...);
        return found;
    }
};

} // namespace kv::cmlinks
