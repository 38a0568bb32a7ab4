// Gallery pictures of the link servers' own windows.

#include "gallery.h"

#include <clientprogramfixture.h>

#include <kvgmlink/aboutform.h>
#include <kvgmxlink/aboutform.h>

#include <gtest/gtest.h>

namespace kvtest {

// Each test saves an about window built from a fixed version text, so no server or link session is
// needed; the second also sets its session line by hand, because no real sessions exist to count.
TEST(GalleryLinkServers, KvGmxLinkAbout)
{
    widgetApplication();
    kv::cmlinks::gmx::TAboutForm about(QStringLiteral("5.0.0.1389"));
    save(about, QStringLiteral("KvGmxLink.TAboutForm"), QSize(360, 200));
}

TEST(GalleryLinkServers, KvGmLinkAbout)
{
    widgetApplication();
    kv::cmlinks::gm::TAboutForm about(QStringLiteral("5.0.0.1389"));
    about.setSessionText(QStringLiteral("3 sessions, 2 active"));
    save(about, QStringLiteral("KvGmLink.TAboutForm"), QSize(360, 200));
}

} // namespace kvtest
