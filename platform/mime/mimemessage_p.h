#pragma once

// Internal: the GMime message behind a MimeMessage.

#include "gmimeglue_p.h"
#include "mimemessage.h"

namespace kv::mime {

struct MimeMessage::Private {
    detail::GPtr<GMimeMessage> message;
};

// Lets the builder wrap a GMime message it made.
struct BuilderAccess {
    static MimeMessage wrap(GMimeMessage *message)
    {
        auto p = std::make_unique<MimeMessage::Private>();
        p->message.reset(message);
        return MimeMessage(std::move(p));
    }
};

} // namespace kv::mime
