// What every test of the main window and its commands starts from: a program directory of its
// own, the main window over the data file there, and what the tests look at in it.
#pragma once

#include "DataFileWriter.h"
#include "RawDatabase.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class AccountList;
class EditWindow;
class MainWindow;
class QAction;
class QWebEngineView;

// What keeps the store from writing the data file.
enum class Obstacle {
    ForeignFile, // a file that is not ours is where the data file belongs
    ReadOnly,    // the data file cannot be written
    Locked,      // another program holds the data file locked
};

// A data row of a test of a refused save or delete: what stands in the way, and the message
// that names it.
struct ObstacleRow
{
    const char* tag;
    Obstacle obstacle;
    QString message;
};

// Adds the columns "obstacle" and "message", and a data row for each of `rows`.
void AddObstacleRows(const QList<ObstacleRow>& rows);

// The add/modify window while one is open, or nullptr.
EditWindow* CurrentEditWindow();

// A test class derives from this beside QObject and calls setUpWindowTest() from its init()
// and tearDownWindowTest() from its cleanup().
class MainWindowFixture
{
protected:
    // A new temporary program directory, with no data file in it yet.
    void setUpWindowTest();
    // Closes the window, stops answering modal windows, and puts the store's settings back.
    void tearDownWindowTest();

    // Creates and shows the main window over the data file as it is; returns it once it is
    // exposed and asked to become the active window, or nullptr. The detail view may not have
    // its first page yet.
    MainWindow* openWindow();
    // Writes the accounts, when there are any, into the data file; then creates and shows the
    // main window and waits until it is the active window and its view shows its first page.
    bool openMainWindow(const QList<ListedAccount>& accounts = {});

    // Checks that the toolbar item is enabled, then clicks it; returns once the command has run
    // and whatever it opened has closed.
    void click(int position);
    void selectRow(int row);

    // Puts the obstacle in the store's way; false when it could not. A foreign file has to be in
    // place before the window opens (WriteForeignFile); here it needs nothing more.
    bool obstruct(Obstacle obstacle);
    // Takes away whatever obstruct() put in the way.
    void removeObstacle();

    QString dataFile() const;
    QString countText() const;
    AccountList* list() const;
    // The toolbar's item at `position` (separators included), or nullptr.
    QAction* toolbarItem(int position) const;
    QWebEngineView* detailView() const;
    // The table's rows in ID order, as another program reads them.
    QList<QVariantList> table(const char* columns = "ID, WebSite, UserName, Remark") const;

    std::unique_ptr<QTemporaryDir> m_dir;
    MainWindow* m_window = nullptr;

private:
    std::unique_ptr<RawDatabase> m_lock;
};
