#include "uninstaller/removal_report.h"

std::string RemovalReport::left_text() const {
    std::string text;
    for (const LeftItem& item : left) text += item.path + ": " + item.reason + "\n";
    return text;
}
