#pragma once
#include <ctime>
#include <string>

class Plugin;

// One line of a job's progress, as the window shows it. Copied into a heap record for each
// update it posts.
struct PIProgressRow {
    PIProgressRow() { Clear(); }
    void Clear() {
        plugin = nullptr;
        index = -1;
        total = 0;
        done = -1;
        caption.clear();
        text.clear();
        start = std::time(nullptr);
    }

    Plugin* plugin;
    int index;  // 0..9 in the plug-in's rows
    int total;  // the row's amount of work
    int done;   // work done so far
    std::string caption;
    std::string text;
    std::time_t start;
};

// What Plugin::OnRowProgress is handed: the plug-in and the row that the caller reports on.
struct PIProgressContext {
    Plugin* plugin = nullptr;
    int row = -1;
};
