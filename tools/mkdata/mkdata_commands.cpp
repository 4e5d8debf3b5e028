/*
 * Implements the mkdata command line. MkdataCommands is a static table of name, usage and handler,
 * and RunMkdata hands each handler the arguments after the command name. A handler returns -1 for
 * wrong use, which RunMkdata turns into a usage line and status 2. Otherwise the handler's own
 * status is passed through, 1 after a failure message on `err`.
 */
#include "tools/mkdata/mkdata_commands.h"

#include "engine/data/code_page.h"
#include "tools/mkdata/dataset.h"
#include "tools/mkdata/le7_writer.h"

namespace {

// Returned after a reported failure; kExitUsage marks wrong use.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints "mkdata what: why" and yields the failure status for the handler to return.
int Fail(std::FILE* err, const std::string& what, const std::string& why) {
    std::fprintf(err, "mkdata %s: %s\n", what.c_str(), why.c_str());
    return kExitFailure;
}

// "--compress" is accepted in any position; the other two arguments are FOLDER and ARCHIVE in that
// order.
int RunPack(const std::vector<std::string>& args, std::FILE*, std::FILE* err) {
    Le7PackOptions options;
    std::vector<std::string> positional;
    for (const std::string& a : args) {
        if (a == "--compress")
            options.compress = true;
        else
            positional.push_back(a);
    }
    if (positional.size() != 2) return -1;
    std::string error;
    if (PackFolder(positional[0], positional[1], options, &error) != 0) return Fail(err, "pack", error);
    return 0;
}

int RunList(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    if (args.size() != 1) return -1;
    std::vector<Le7ListedFile> files;
    std::string error;
    if (ListArchive(args[0], files, &error) != 0) return Fail(err, "list", error);
    for (const Le7ListedFile& f : files)
        std::fprintf(out, "%s %u\n", ToUtf8String(f.path).c_str(), f.size);
    return 0;
}

int RunUnpack(const std::vector<std::string>& args, std::FILE*, std::FILE* err) {
    if (args.size() != 2) return -1;
    std::string error;
    if (UnpackArchive(args[0], args[1], &error) != 0) return Fail(err, "unpack", error);
    return 0;
}

// The unpack limit is part of the help, so a refused archive is no surprise.
const char* UnpackUsage() {
    // Static, so the pointer returned stays valid for the command table, which keeps it for the
    // whole run. The shift by 20 turns the limit's bytes into MiB, giving 512.
    static const std::string usage =
        "ARCHIVE FOLDER (writes at most " + std::to_string(kUnpackTotalLimit >> 20) + " MiB in all)";
    return usage.c_str();
}

// Joins every command on one line, "usage: " before the first and " | " between the others.
void PrintUsage(std::FILE* err) {
    const char* separator = "usage: ";
    for (const MkdataCommand& c : MkdataCommands()) {
        std::fprintf(err, "%smkdata %s %s", separator, c.name, c.usage);
        separator = " | ";
    }
    std::fprintf(err, "\n");
}

} // namespace

const std::vector<MkdataCommand>& MkdataCommands() {
    // Built once on first use, which is also when UnpackUsage builds its text.
    static const std::vector<MkdataCommand> commands = {
        {"pack", "[--compress] FOLDER ARCHIVE", &RunPack},
        {"list", "ARCHIVE", &RunList},
        {"unpack", UnpackUsage(), &RunUnpack},
        {"build", "FOLDER", &RunBuildCommand},
    };
    return commands;
}

int RunMkdata(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    if (args.empty()) {
        PrintUsage(err);
        return kExitUsage;
    }
    for (const MkdataCommand& c : MkdataCommands()) {
        // The first entry whose name equals args[0] runs. An unknown name prints the full usage
        // and returns 2.
        if (args[0] != c.name) continue;
        const int r = c.run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
        if (r < 0) {
            std::fprintf(err, "usage: mkdata %s %s\n", c.name, c.usage);
            return kExitUsage;
        }
        return r;
    }
    std::fprintf(err, "mkdata: unknown command \"%s\"; ", args[0].c_str());
    PrintUsage(err);
    return kExitUsage;
}
