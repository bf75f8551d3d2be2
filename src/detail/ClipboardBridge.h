// The object behind the detail page's window.clipboardData: the copy links' way to the clipboard.
#pragma once

#include <QObject>
#include <QString>

// What the page's copy links reach over the web channel. It knows nothing of pages, documents or
// loads; all it keeps is the one text that copying must mark as secret.
class ClipboardBridge final : public QObject
{
    Q_OBJECT

public:
    explicit ClipboardBridge(QObject* parent) : QObject(parent) {}

    // The text that the password link of the page on show copies. Copying exactly this text
    // marks the clipboard data as secret, so that clipboard managers leave it out of their
    // history. `hasSecret` is false while the page holds no password link.
    void setSecretText(const QString& text, bool hasSecret);

    // window.clipboardData.setData: puts `text` on the clipboard for the formats "text" and
    // "url" (in any letter case) and says whether it did.
    Q_INVOKABLE bool setData(const QString& format, const QString& text);

private:
    QString m_secretText;
    bool m_hasSecret = false;
};

// The name the page's script finds the bridge by among the web channel's objects.
extern const QString kClipboardBridgeName;

// Script that defines window.clipboardData for the page's copyToClipboard: a synchronous setData
// that hands the text to the bridge as soon as the channel is up (a click before that is queued,
// not lost). Does nothing in a window that has it already.
QString ClipboardBridgeScript();

// The same for a document that most likely has it already: a statement that runs the script only
// in a window without window.clipboardData.
QString ClipboardBridgeScriptIfMissing();
