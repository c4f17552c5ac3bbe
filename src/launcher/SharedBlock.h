#pragma once
#include <cstddef>

namespace relvane {

// The named block the report program reads its text from. It stays in place
// after the hand-over (nothing unlinks it): the report program may take it
// after this call has returned. Only a block of this user is used; one that
// another user left under the name is refused, since that user could read the
// text.
class SharedBlock {
public:
    static constexpr std::size_t size = 4096;

    explicit SharedBlock(const char* name);
    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    bool isOpen() const { return data_ != nullptr; }
    unsigned char* data() const { return data_; }

private:
    int fd_ = -1;
    unsigned char* data_ = nullptr;
};

} // namespace relvane
