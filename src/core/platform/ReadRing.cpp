#include "platform/ReadRing.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#if MARBETO_HAVE_LIBURING
#include <dlfcn.h>
#include <liburing.h>
#endif

namespace platform {

#if MARBETO_HAVE_LIBURING

namespace {

// liburing is opened when a ring is first wanted, not when the program starts: a run that reads one
// small file never needs it. Without it, or without one of its calls, files are read with plain calls.
struct Uring
{
    decltype(&io_uring_queue_init) queueInit = nullptr;
    decltype(&io_uring_queue_exit) queueExit = nullptr;
    decltype(&io_uring_submit) submit = nullptr;
    decltype(&__io_uring_get_cqe) getCqe = nullptr;
};

template <typename F> bool find(void *library, const char *name, F &into)
{
    void *symbol = ::dlsym(library, name);
    static_assert(sizeof symbol == sizeof into);
    std::memcpy(&into, &symbol, sizeof into);
    return symbol != nullptr;
}

const Uring *uring()
{
    static const std::optional<Uring> loaded = []() -> std::optional<Uring> {
        // The library of the header built against: liburing 2.
        void *library = ::dlopen("liburing.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return std::nullopt;
        Uring calls;
        if (find(library, "io_uring_queue_init", calls.queueInit)
            && find(library, "io_uring_queue_exit", calls.queueExit)
            && find(library, "io_uring_submit", calls.submit)
            && find(library, "__io_uring_get_cqe", calls.getCqe))
            return calls; // open for the rest of the run
        ::dlclose(library);
        return std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

// io_uring_peek_cqe (waitFor 0) and io_uring_wait_cqe (waitFor 1), through the library opened above.
int nextCompletion(const Uring &calls, io_uring *ring, io_uring_cqe **cqe, unsigned waitFor)
{
    if (__io_uring_peek_cqe(ring, cqe, nullptr) == 0 && *cqe)
        return 0;
    return calls.getCqe(ring, cqe, 0, waitFor, nullptr);
}

} // namespace

struct ReadRing::State
{
    const Uring &calls;
    io_uring ring {};
    std::vector<std::uint64_t> unsent; // queued, not yet taken by the kernel
};

std::unique_ptr<ReadRing> ReadRing::create(unsigned depth)
{
    const Uring *calls = uring();
    if (!calls)
        return nullptr;
    auto state = std::make_unique<State>(State { *calls, {}, {} });
    // A refusal of any kind (ENOSYS, EPERM, ENOMEM for locked memory) means plain calls.
    if (calls->queueInit(depth, &state->ring, 0) < 0)
        return nullptr;
    return std::unique_ptr<ReadRing>(new ReadRing(std::move(state), depth));
}

ReadRing::ReadRing(std::unique_ptr<State> state, unsigned depth)
    : m_state(std::move(state))
    , m_depth(depth)
{ }

ReadRing::~ReadRing()
{
    drain();
    m_state->calls.queueExit(&m_state->ring);
}

bool ReadRing::queueRead(
    const OpenedFile &file, std::byte *into, std::size_t length, qint64 offset, std::uint64_t tag)
{
    if (m_refused || m_inFlight >= m_depth)
        return false;
    io_uring_sqe *sqe = io_uring_get_sqe(&m_state->ring);
    if (!sqe)
        return false;
    io_uring_prep_read(sqe, file.m_fd, into, unsigned(length), quint64(offset));
    io_uring_sqe_set_data64(sqe, tag);
    m_state->unsent.push_back(tag);
    ++m_inFlight;
    return true;
}

void ReadRing::collect(std::vector<Completion> &into, bool wait)
{
    if (!m_state->unsent.empty()) {
        int sent = 0;
        do {
            sent = m_state->calls.submit(&m_state->ring);
        } while (sent == -EINTR);
        if (sent >= 0) {
            m_state->unsent.erase(m_state->unsent.begin(), m_state->unsent.begin() + sent);
        } else {
            // Nothing was sent. The ring takes no more reads (what is queued is never sent again:
            // waits below submit nothing), and these reads end with the ring's error, so that their
            // callers read with plain calls.
            m_refused = true;
            for (const std::uint64_t tag : m_state->unsent)
                into.push_back({ tag, std::ptrdiff_t(sent) });
            m_inFlight -= unsigned(m_state->unsent.size());
            m_state->unsent.clear();
            wait = false;
        }
    }
    const auto take = [&](io_uring_cqe *cqe) {
        into.push_back({ io_uring_cqe_get_data64(cqe), std::ptrdiff_t(cqe->res) });
        io_uring_cqe_seen(&m_state->ring, cqe);
        --m_inFlight;
    };
    io_uring_cqe *cqe = nullptr;
    bool got = false;
    while (nextCompletion(m_state->calls, &m_state->ring, &cqe, 0) == 0) {
        take(cqe);
        got = true;
    }
    // Reads sent and not yet done are those in flight but not still queued.
    if (got || !wait || m_inFlight <= m_state->unsent.size())
        return;
    int err = 0;
    do {
        err = nextCompletion(m_state->calls, &m_state->ring, &cqe, 1);
    } while (err == -EINTR);
    if (err == 0)
        take(cqe);
}

void ReadRing::drain()
{
    std::vector<Completion> dropped;
    while (m_inFlight > 0) {
        const unsigned before = m_inFlight;
        dropped.clear();
        collect(dropped, true);
        if (m_inFlight == before)
            break; // the wait failed: nothing more can be learned from this ring
    }
}

#else

struct ReadRing::State
{
};

std::unique_ptr<ReadRing> ReadRing::create(unsigned)
{
    return nullptr;
}

ReadRing::ReadRing(std::unique_ptr<State> state, unsigned depth)
    : m_state(std::move(state))
    , m_depth(depth)
{ }

ReadRing::~ReadRing() = default;

bool ReadRing::queueRead(const OpenedFile &, std::byte *, std::size_t, qint64, std::uint64_t)
{
    return false;
}

void ReadRing::collect(std::vector<Completion> &, bool) { }

void ReadRing::drain() { }

#endif

} // namespace platform
