// File: binary file access through an opaque handle.
//
// Open resolves a name in steps: first as given (relative names from the current directory);
// when a file to be read is not there and the name is a plain relative path (not absolute, no
// ".." component), beside the running program, then in Spryte's data folder: the installed
// share folder next to this library, else the build tree's asset folder. A game started from
// any directory thus finds its own files and the default images.
//
// Only regular files open. Telling the kind never waits: a named pipe, a device, a socket or a
// folder is refused at once.
#pragma once

#include "StowlyExport.h"

#include <cstddef>

namespace Veko
{

class STOWLY_API File
{
public:
    using Handle = void*;

    enum class Mode
    {
        READ = 0,      // existing file, reading
        WRITE = 1,     // created or emptied, writing
        READ_WRITE = 2 // existing file, reading and writing
    };

    enum class Position
    {
        BEGIN = 0,
        CURRENT = 1,
        END = 2
    };

    enum class Error
    {
        SUCCESS = 0,
        OPEN_FAIL,
        CLOSE_FAIL,
        WRITE_FAIL,
        READ_FAIL,
        SEEK_FAIL,
        TELL_FAIL,
        FLUSH_FAIL,
        BAD_HANDLE
    };

    // On success the handle is valid until Close; on failure it is null.
    static Error Open(Handle& fh, const char* fileName, Mode mode);
    // Why the last Open of this thread that failed did so ("No such file or directory", "a
    // folder, not a file", ...), for the name as given.
    static const char* LastOpenFailure();
    // Closes the file and nulls the handle.
    static Error Close(Handle& fh);
    static Error Write(Handle fh, const void* buffer, std::size_t size);
    // Reads exactly size bytes from the current position; READ_FAIL when fewer were there.
    static Error Read(Handle fh, void* buffer, std::size_t size);
    static Error Seek(Handle fh, Position location, long offset);
    static Error Tell(Handle fh, unsigned long& offset);
    static Error Flush(Handle fh);

    // The data folder that Open falls back to, or null when none exists.
    static const char* DataFolder();
};

} // namespace Veko
