// The few file-system questions and changes the program makes outside reading media.
// Where a change fails, why gets the system's reason ("Permission denied").
#pragma once

#include <string>

// True when the path names a folder (a link to one counts).
bool is_directory(const std::string& path);
// True when the path names a regular file (a link to one counts).
bool is_regular_file(const std::string& path);

// "a named pipe", "a folder", ... for a path that is there but no regular file; "" for a
// regular file or nothing at all.
std::string special_file_kind(const std::string& path);

// Makes the folder (its parent must exist); true when it is there afterwards.
bool make_folder(const std::string& path, std::string* why);

// Replaces the file with the text (readable by all, writable by its owner): written to a
// fresh file of our own beside it and renamed over it once complete, so no reader sees half
// an entry and nothing laid there under a guessable name is written through.
bool replace_file(const std::string& path, const std::string& text, std::string* why);

// The working directory ("" when it cannot be read) and a change of it.
std::string current_folder();
bool change_folder(const std::string& path, std::string* why);

// The path with links and "." / ".." resolved; the path itself when it cannot be resolved.
std::string absolute_path(const std::string& path);
