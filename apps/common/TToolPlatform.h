#pragma once

namespace rangelib::apps {

// What the command-line tools need of the system they run on.
class TToolPlatform {
  public:
    TToolPlatform() = delete;

    // The first call of a tool's main. On Windows it replaces the arguments with their UTF-8 text
    // (the C runtime gives them in the ANSI code page, which loses every character outside it)
    // and puts standard output and standard error in binary mode, so that the tools write the
    // same bytes as elsewhere: "\n", not "\r\n". Elsewhere it changes nothing. The arguments'
    // storage lives until the program ends.
    static void PrepareTool(int* argc, char*** argv);
};

}  // namespace rangelib::apps
