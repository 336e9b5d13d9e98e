#include "engine/platform/Application.h"

#include "engine/scene/Log.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace eng {

bool openUrl(const std::string& url) {
    // The address goes to xdg-open as one argument, never through a shell; only
    // web and mail addresses, so a crafted string cannot open a local program.
    const bool allowed =
        url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("mailto:", 0) == 0;
    if (!allowed || url.find_first_of("\r\n") != std::string::npos) {
        logWarning("openUrl: refusing to open '", url, "'");
        return false;
    }
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // A grandchild runs xdg-open so nothing is left for us to reap later.
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
            execvp("xdg-open", argv);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace eng
