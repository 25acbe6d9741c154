/*
 * Decides at run time which table of GDAL functions the library calls. Parts takes a table handed
 * over by UseLinked first, then, depending on the build, the one compiled in, the one a shared
 * module gives out, or none with a reason. In the module build, Folders lists the places to look,
 * and Load opens the first module file found there and asks its entry point for a table. UseLinked
 * has to come before the first call of Parts to keep the module from being opened.
 */
#include <rangelib/detail/TGdalModule.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#if defined(RANGELIB_WITH_GDAL)
#include <rangelib/detail/TGdalRaster.h>
#elif defined(RANGELIB_GDAL_MODULE)
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rangelib::detail {

namespace {

// Atomic, so that UseLinked and Parts may run on different threads. Only the pointer is kept, so
// the table must outlive its use.
std::atomic<const TGdalParts*> Linked{nullptr};

#if defined(RANGELIB_GDAL_MODULE)

#ifndef RANGELIB_GDAL_MODULE_RELATIVE
#define RANGELIB_GDAL_MODULE_RELATIVE "../lib/rangelib"
#endif
#ifndef RANGELIB_GDAL_MODULE_DIR
#define RANGELIB_GDAL_MODULE_DIR "/usr/local/lib/rangelib"
#endif

// The folder of the running program, symbolic links resolved; empty when the system does not
// say.
std::string ProgramFolder() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminating null and cuts a long path short without an error, so a result
    // that fills all 4096 bytes counts as unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return "";
    const std::string path(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    // "/opt/bin/tool" gives "/opt/bin"; "/tool" has its slash at 0 and keeps that one character,
    // since an empty result would mean unknown.
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

std::vector<std::string> Folders() {
    std::vector<std::string> folders;
    const std::string program = ProgramFolder();
    if (!program.empty()) {
        folders.push_back(program);
        folders.push_back(program + "/" + RANGELIB_GDAL_MODULE_RELATIVE);
    }
    folders.push_back(RANGELIB_GDAL_MODULE_DIR);
    return folders;
}

struct TLoaded {
    const TGdalParts* Parts = nullptr;
    std::string Reason;
};

TLoaded Load() {
    TLoaded loaded;
    for (const std::string& folder : Folders()) {
        const std::string path = folder + "/" + TGdalModule::FileName();
        struct stat status;
        if (stat(path.c_str(), &status) != 0) continue;
        // The first module found is the one: a broken one is reported, not passed over.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // RTLD_NOW resolves the module's undefined functions at once, so a missing one shows up
        // here with a reason and not at a later call.
        if (module == nullptr) {
            const char* error = dlerror();
            loaded.Reason = "rangelib's GDAL module \"" + path + "\" cannot be loaded" +
                            (error != nullptr ? std::string(": ") + error : std::string());
            return loaded;
        }
        using TEntry = const TGdalParts* (*)(int);
        const auto entry = reinterpret_cast<TEntry>(dlsym(module, "rangelib_gdal_parts"));
        // A module without the entry point and one that refuses the version both end with null and
        // share one reason.
        loaded.Parts = entry != nullptr ? entry(TGdalParts::kVersion) : nullptr;
        if (loaded.Parts == nullptr)
            loaded.Reason = "rangelib's GDAL module \"" + path +
                            "\" belongs to another version of rangelib (install the module "
                            "built with this program)";
        // Kept open for the rest of the process: its functions are used from now on.
        return loaded;
    }
    loaded.Reason = std::string("rangelib's GDAL module ") + TGdalModule::FileName() +
                    " was not found (looked in " + TGdalModule::SearchPath() +
                    "; it is installed with the tools when they are built with GDAL)";
    return loaded;
}

#endif

}  // namespace

const char* TGdalModule::FileName() {
    return "rangelib-gdal.so";
}

std::string TGdalModule::SearchPath() {
#if defined(RANGELIB_GDAL_MODULE)
    std::string text;
    for (const std::string& folder : Folders()) text += (text.empty() ? "" : ", ") + folder;
    return text;
#else
    return "";
#endif
}

void TGdalModule::UseLinked(const TGdalParts* parts) {
    Linked.store(parts);
}

const TGdalParts* TGdalModule::Parts(std::string* reason) {
    if (const TGdalParts* parts = Linked.load()) return parts;
#if defined(RANGELIB_WITH_GDAL)
    (void)reason;
    return TGdalRaster::Parts();
#elif defined(RANGELIB_GDAL_MODULE)
    static std::once_flag once;
    static TLoaded loaded;
    // A failed load is kept as well: later calls get the same reason without a new search. Only an
    // exception out of Load leaves the flag unset, so that the next call tries again.
    std::call_once(once, [] { loaded = Load(); });
    if (loaded.Parts == nullptr) *reason = loaded.Reason;
    return loaded.Parts;
#else
    *reason =
        "this build of rangelib has no GDAL (build it with RANGELIB_WITH_GDAL and Debian's "
        "libgdal-dev)";
    return nullptr;
#endif
}

}  // namespace rangelib::detail
