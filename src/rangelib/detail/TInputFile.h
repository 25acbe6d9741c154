#pragma once

#include <rangelib/detail/TLineReader.h>

#include <cstdio>
#include <string>

namespace rangelib::detail {

// An MP file open for reading, as every reader of the library opens one: by its UTF-8 name
// (TPlatform::OpenFile), with a TFileError that names the file and the system's reason when it
// cannot be opened or read.
class TInputFile {
  public:
    // Throws TFileError ("Cannot open \"<name>\": <reason>").
    explicit TInputFile(std::string fileName);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // The source of a line reader over the file's bytes; a failing read throws TFileError
    // ("Cannot read \"<name>\": <reason>"). The file must outlive the source.
    TLineReader::Source Source();
    // The file's name in double quotes, as the messages name it.
    std::string Quoted() const { return "\"" + Name + "\""; }
    const std::string& FileName() const { return Name; }

  private:
    std::string Name;
    std::FILE* File;
};

}  // namespace rangelib::detail
