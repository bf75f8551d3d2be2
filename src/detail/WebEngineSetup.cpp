// What the web engine must be told before it starts, for the detail pane's sake.
#include "detail/WebEngineSetup.h"

#include <QByteArray>
#include <QtGlobal>

void PrepareWebEngine()
{
    // On Linux the engine builds no accessibility tree for its pages unless this is set, so a
    // screen reader finds the detail pane empty. With it set, the engine follows Qt's own
    // accessibility: the tree is built while an assistive technology is listening and costs
    // nothing otherwise. (Forcing the renderer's accessibility on instead would build the tree
    // for every page, screen reader or not.) The engine reads the variable once, when it starts.
    // A value the user has set is theirs to keep.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY")) {
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    }
}
