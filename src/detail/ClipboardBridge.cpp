// The detail page's window.clipboardData: the script in the page and the object behind it.
#include "detail/ClipboardBridge.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

const QString kClipboardBridgeName = QStringLiteral("clipboardBridge");

void ClipboardBridge::setSecretText(const QString& text, bool hasSecret)
{
    m_secretText = text;
    m_hasSecret = hasSecret;
}

bool ClipboardBridge::setData(const QString& format, const QString& text)
{
    const QString kind = format.toLower();
    if (kind != u"text" && kind != u"url") {
        return false;
    }
    auto* data = new QMimeData;
    data->setText(text);
    if (m_hasSecret && text == m_secretText) {
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    }
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    return true;
}

QString ClipboardBridgeScript()
{
    static const QString script = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString source;
        if (file.open(QIODevice::ReadOnly)) {
            source = QString::fromUtf8(file.readAll());
        }
        source += QStringLiteral(R"JS(
(function () {
    if (window.clipboardData && window.clipboardData.memoBridge) {
        return;
    }
    var bridge = null;
    var queued = [];
    var data = {
        memoBridge: true,
        setData: function (format, text) {
            var item = [String(format), String(text)];
            if (bridge) {
                bridge.setData(item[0], item[1]);
            } else {
                queued.push(item);
            }
            return true;
        }
    };
    window.clipboardData = data;
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
        return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.%1;
        for (var i = 0; i < queued.length; ++i) {
            bridge.setData(queued[i][0], queued[i][1]);
        }
        queued = [];
    });
})();
)JS")
                      .arg(kClipboardBridgeName);
        return source;
    }();
    return script;
}

QString ClipboardBridgeScriptIfMissing()
{
    static const QString script =
        QStringLiteral("if(!window.clipboardData||!window.clipboardData.memoBridge){") +
        ClipboardBridgeScript() + u'}';
    return script;
}
