// KvRemote: asks the running client of this user to open the new-inquiry
// window for a contact, as a linked contact manager does.
//
//   KvRemote NewInquiry <ContactId>
//   KvRemote NewInquiryTeleMagic <ContactId> <ContactLvl>
//
// Exit status: the call's status code (0 = success); 10 when no client runs,
// 2 for a wrong command line.

#include <client/shell/start/remotecontrol.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void print(FILE *to, const QString &text) { std::fputs(qPrintable(text + QLatin1Char('\n')), to); }

int usage()
{
    print(stderr, QStringLiteral("Usage: KvRemote NewInquiry <ContactId>\n       KvRemote NewInquiryTeleMagic <ContactId> <ContactLvl>"));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    using namespace kv::client;
    remote::Call call;
    quint8 level = 0;
    if (args.size() == 2 && args.at(0).compare(QLatin1String("NewInquiry"), Qt::CaseInsensitive) == 0) {
        call = remote::NewInquiry;
    } else if (args.size() == 3 && args.at(0).compare(QLatin1String("NewInquiryTeleMagic"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int n = args.at(2).toInt(&ok);
        if (!ok || n < -128 || n > 255)
            return usage();
        level = quint8(n);
        call = remote::NewInquiryTeleMagic;
    } else {
        return usage();
    }
    auto result = callRemoteControl(call, args.at(1), level);
    if (!result) {
        print(stderr, result.error());
        return int(remote::Failed);
    }
    if (!result->reached) {
        print(stderr, QStringLiteral("Quenlix Kelvaro is not running."));
        return 10;
    }
    if (result->status != remote::Success)
        print(stderr, remote::statusText(result->status));
    return int(result->status);
}
