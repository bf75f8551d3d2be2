// What the web engine must be told before it starts, for the detail pane's sake.
#pragma once

// Sets up what the web engine reads once, when it starts: that the detail page is exposed to
// assistive technology (a screen reader) whenever one is listening. Call it before the
// QApplication exists, and so before the first web view or profile.
void PrepareWebEngine();
