// A copy of the program for the tests that run two of them: started in a folder holding its data,
// it either sends its four files to the first copy it finds (as a click on Send would) or takes a
// transfer in and gives the question the answer it was told. It says what happened on its
// standard output, one line each: "ready", "sent: ...", "asked: ...", "restart", "failed: ...".
//
//   tillwick_peercopy send|receive [Network|Network_V4|Network_V6] [yes|no]
#include "core/transfer/PeerManager.h"
#include "gui/app/Tillwick.h"
#include "gui/app/Windows.h"
#include "gui/seams/MessageBox.h"
#include "gui/transfer/TransferPanel.h"
#include "support/WindowDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QNetworkInterface>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>

namespace {
const int kGiveUpMs = 60000;
const int kLookAgainMs = 1500;

void say(const QString &what, const QString &text = {})
{
    QString line = text.isEmpty() ? what : what + QStringLiteral(": ") + text;
    line.replace(u'\n', QStringLiteral(" | "));
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Off loopback this copy may only run where its own test made the network: inside a namespace
// whose only interfaces are loopback and the test's veth ends.
bool networkIsTheTests(QString *found)
{
    if (PeerManager::loopbackOnly())
        return true;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (!(i.flags() & QNetworkInterface::IsLoopBack) && !i.name().startsWith(QLatin1String("twv"))) {
            *found = i.name();
            return false;
        }
    }
    return true;
}

void chooseAdapter(const QString &adapter)
{
    if (adapter == QLatin1String("Network_V4"))
        control<QRadioButton>("RDIPV4")->setChecked(true);
    else if (adapter == QLatin1String("Network_V6"))
        control<QRadioButton>("RDIPV6")->setChecked(true);
}

void sendToFirstCopyFound(QObject *parent)
{
    auto *look = new QTimer(parent);
    QObject::connect(look, &QTimer::timeout, parent, [look] {
        if (control<QComboBox>("CMBUSERS")->count() == 0) {
            Tillwick1->transfer()->FindDevices();
            return;
        }
        look->stop();
        QObject::connect(Tillwick1->transfer(), &TransferPanel::sendEnded, qApp, [](bool sent) {
            const QString status = control<QStatusBar>("StatusBar1")->currentMessage();
            if (sent && status.startsWith(QLatin1String("The four files were sent"))) {
                say(QStringLiteral("sent"), status);
                QCoreApplication::exit(0);
            } else {
                say(QStringLiteral("failed"), MessageBox::lastText());
                QCoreApplication::exit(1);
            }
        });
        Tillwick1->transfer()->SendFileBtnClick();
    });
    look->start(kLookAgainMs);
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString role = args.value(1);
    const QString adapter = args.value(2, QStringLiteral("Network"));
    const bool yes = args.value(3, QStringLiteral("yes")) == QLatin1String("yes");
    if (role != QLatin1String("send") && role != QLatin1String("receive")) {
        say(QStringLiteral("failed"), QStringLiteral("usage: send|receive [adapter] [yes|no]"));
        return 2;
    }
    QString foreign;
    if (!networkIsTheTests(&foreign)) {
        say(QStringLiteral("failed"), QStringLiteral("refusing to run beside interface ") + foreign);
        return 2;
    }
    // A box nobody answers would hold the copy until the test gives up on it.
    // The first is the pairing code, which both users see alike.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(role == QLatin1String("send") ? QMessageBox::Ok
                              : yes                         ? QMessageBox::Yes
                                                            : QMessageBox::No);
    CreateWindows();
    if (!Tillwick1) {
        say(QStringLiteral("failed"), QStringLiteral("the data folder is in use"));
        return 3;
    }
    Tillwick1->show();
    chooseAdapter(adapter);
    QTimer::singleShot(kGiveUpMs, &app, [] {
        say(QStringLiteral("failed"), QStringLiteral("nothing happened in time"));
        QCoreApplication::exit(4);
    });
    if (role == QLatin1String("send")) {
        sendToFirstCopyFound(&app);
    } else {
        Tillwick1->transfer()->setStartNewCopy([] {
            say(QStringLiteral("asked"), MessageBox::lastText());
            say(QStringLiteral("restart"));
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        });
        // After No the copy goes on as it was: it ends once it has been asked.
        auto *asked = new QTimer(&app);
        QObject::connect(asked, &QTimer::timeout, asked, [asked, yes] {
            if (yes || !MessageBox::lastText().startsWith(QLatin1String("Do You want to Repace")))
                return;
            asked->stop();
            say(QStringLiteral("asked"), MessageBox::lastText());
            say(QStringLiteral("kept"));
            QCoreApplication::exit(0);
        });
        asked->start(100);
        say(QStringLiteral("ready"));
    }
    const int code = app.exec();
    DestroyWindows();
    return code;
}
