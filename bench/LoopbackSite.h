#pragma once

// The tests' loopback HTTP server on a thread of its own, so its answers keep time however busy
// the window is.
#include "support/LoopbackHttpServer.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QUrl>

class LoopbackSite
{
public:
    LoopbackSite()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        inThread([this] {
            m_server = new LoopbackHttpServer;
            m_base = m_server->baseUrl();
        });
    }

    ~LoopbackSite()
    {
        inThread([this] { delete m_server; });
        m_thread.quit();
        m_thread.wait();
    }

    LoopbackSite(const LoopbackSite &) = delete;
    LoopbackSite &operator=(const LoopbackSite &) = delete;

    QUrl baseUrl() const { return m_base; }

    // Runs f on the server, on its thread, and waits for it.
    template<typename F>
    void withServer(F f)
    {
        inThread([this, &f] { f(*m_server); });
    }

private:
    template<typename F>
    void inThread(F f)
    {
        QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    LoopbackHttpServer *m_server = nullptr;
    QUrl m_base;
};
