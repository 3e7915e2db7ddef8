// The removal of one installation, in its order: running copies, menu entry, program folder,
// desktop link, record, installation folder, the other installed files, autostart entry.
#pragma once

#include <functional>
#include <string>

#include "uninstaller/removal_report.h"
#include "uninstaller/uninstall_record.h"

/// How long running copies get to end after SIGTERM.
inline constexpr double kProcessEndSeconds = 3.0;

/// Removes everything the record names. tick runs while the removal waits for processes.
RemovalReport remove_installation(const UninstallRecord& record, const std::string& record_path,
                                  const std::function<void()>& tick);
