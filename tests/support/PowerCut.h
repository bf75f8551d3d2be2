// What a power cut leaves of a directory, and file-system faults struck into a save.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// --- The power-cut model ---------------------------------------------------------------------
// A file's content survives as it was at its last fsync or fdatasync; a name in the directory
// (created, renamed or deleted) only as it was at the directory's last sync. Nothing else
// survives. The model sees every fsync and fdatasync of this process: the test executable
// defines both, passing them on to the C library, so that the engine's own syncs (its unix VFS
// calls fdatasync on files and, after opening it, on the directory) and the store's are all seen
// as they happen, without knowing when the engine means to make them.

// The files a power cut leaves in the directory: name and content.
using DirectoryImage = QMap<QString, QByteArray>;

// Starts watching `directory`; what is on the disk now is taken as synced.
void StartWatchingSyncs(const QString& directory);
void StopWatchingSyncs();

// What a power cut would leave: one image at the start and one after every sync seen since.
// What survives changes only at a sync, so these are all the images a cut at any moment gives.
const QList<DirectoryImage>& PowerCutImages();

// --- Faults ----------------------------------------------------------------------------------
// Struck where the system would strike them, below the engine's unix VFS: the creation of a
// file and the writes through that VFS's own table of system calls (xSetSystemCall), the syncs
// in the fsync and fdatasync above. The engine then reports them as it would a real fault.

enum class FaultPoint {
    CreateFile,     // every creation of a file in the directory fails (the failure stays)
    CreateFileOnce, // one creation of a file whose name ends with `name`; later ones succeed
    WriteFile,      // one write to a file whose name ends with `name`
    SyncFile,       // one sync of a file whose name ends with `name`
    SyncDirectory,  // one sync of the directory
};

struct Fault
{
    FaultPoint point = FaultPoint::WriteFile;
    QString name;  // all but SyncDirectory: the end of the file's name
    int error = 0; // the errno the call fails with
    int skip = 0;  // how many matching calls pass before the one that fails
    // `name` is the start of the file's name instead of its end (a temporary file's name ends
    // in letters chosen at random).
    bool nameIsStart = false;
};

void ArmFault(const QString& directory, const Fault& fault);
void DisarmFault();
// Whether the armed fault struck a call it was meant for (CreateFile: the file named).
bool FaultStruck();
