// The engine's file layer for the data file: the system's own, noting why the file system refused.
#pragma once

// Internal to the store. The engine's report of a refused file operation loses the system's
// reason: it reads errno only after its rollback has run more calls, and a journal that cannot
// be created is retried read-only, which leaves ENOENT. This layer passes every call on to the
// system's VFS and keeps the errno of the first refusal, as the call returned it; it makes the
// rollback journal itself before the system's VFS opens it, so that a journal that cannot be
// created keeps the errno of its own creation.

// The name to open the data file with (sqlite3_open_v2's zVfs); registers the layer over the
// default VFS at the first call. Null when it cannot be registered: the default VFS serves.
const char* NotingVfsName();

// Forgets the reason kept so far; called before each write.
void ForgetFileSystemError();

// The errno of the first file operation refused since ForgetFileSystemError, 0 for none. A
// journal that could not be created gives the errno of its creation, any other file that
// could not be created the errno of creating a file beside it.
int FileSystemError();
