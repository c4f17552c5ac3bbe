// A stand-in for the insurance interface library, for the tests: it records
// each request it gets and answers from fixture files, so the whole path from
// the order's records to the answer shown runs without the insurance service.
//
// The folder named by QUORVANE_STANDIN_DIR holds the fixtures. Call N (1, 2,
// ...) writes its request bytes to request.N and answers from answer.N, else
// from answer. An answer file is the result in decimal on its first line and
// then the answer's bytes, which are copied into the buffer as they are and
// ended with a zero byte when they leave room for one. With no answer file
// the result is -99.
//
// Built with QUORVANE_STANDIN_MARK, loading it leaves the file loaded.mark in
// that folder: its start-up code ran.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace {

constexpr std::size_t kAnswerSize = 102400;

bool exists(const std::string& path)
{
    struct stat properties {};
    return ::stat(path.c_str(), &properties) == 0;
}

bool readFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

#ifdef QUORVANE_STANDIN_MARK
__attribute__((constructor)) void markLoaded()
{
    if (const char* folder = std::getenv("QUORVANE_STANDIN_DIR"))
        std::ofstream(std::string(folder) + "/loaded.mark") << "loaded\n";
}
#endif

} // namespace

extern "C" __attribute__((visibility("default"))) short QuorvaneHandle(char* request, char* answer)
{
    const char* folder = std::getenv("QUORVANE_STANDIN_DIR");
    if (!folder)
        return -99;
    const std::string base = std::string(folder) + "/";
    int call = 1;
    while (exists(base + "request." + std::to_string(call)))
        ++call;
    {
        std::ofstream out(base + "request." + std::to_string(call), std::ios::binary);
        out.write(request, static_cast<std::streamsize>(std::strlen(request)));
    }

    std::string fixture;
    if (!readFile(base + "answer." + std::to_string(call), fixture) && !readFile(base + "answer", fixture))
        return -99;
    const std::size_t lineEnd = fixture.find('\n');
    const short result = static_cast<short>(std::atoi(fixture.substr(0, lineEnd).c_str()));
    const std::string bytes = lineEnd == std::string::npos ? std::string() : fixture.substr(lineEnd + 1);
    const std::size_t size = bytes.size() < kAnswerSize ? bytes.size() : kAnswerSize;
    std::memcpy(answer, bytes.data(), size);
    if (size < kAnswerSize)
        answer[size] = '\0';
    return result;
}
