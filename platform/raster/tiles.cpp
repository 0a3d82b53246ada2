// Deferred draws: recording, binning into tiles and the two parallel passes over a list (every
// draw's vertices, then every tile's primitives in the order they were recorded).
#include "tiles.h"
#include "pool.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

namespace platform::raster
{

void* Arena::AllocFromBlocks(std::size_t bytes)
{
    for (; current_ < blocks_.size(); ++current_, used_ = 0)
        if (used_ + bytes <= blocks_[current_].size)
        {
            std::uint8_t* base = blocks_[current_].bytes.get();
            // Blocks are over-allocated by 32 bytes so their start can be aligned.
            base += (32 - reinterpret_cast<std::uintptr_t>(base) % 32) % 32;
            std::uint8_t* p = base + used_;
            used_ += bytes;
            next_ = p + bytes;
            room_ = blocks_[current_].size - used_;
            return p;
        }
    // Each block at least as large as all before it: a growing frame allocates a few times
    // at most, and a steady one not at all.
    std::size_t total = 0;
    for (const Block& b : blocks_)
        total += b.size;
    const std::size_t size = std::max({bytes, std::size_t{1} << 20, total});
    blocks_.push_back(Block{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size + 32]), size});
    current_ = blocks_.size() - 1;
    used_ = 0;
    return AllocFromBlocks(bytes);
}

void Arena::Reset()
{
    current_ = 0;
    used_ = 0;
    next_ = nullptr;
    room_ = 0;
}

std::size_t Arena::Used() const
{
    std::size_t n = used_;
    for (std::size_t i = 0; i < current_ && i < blocks_.size(); ++i)
        n += blocks_[i].size;
    return n;
}

void Arena::Reserve(std::size_t bytes)
{
    std::size_t total = 0;
    for (const Block& b : blocks_)
        total += b.size;
    if (total >= bytes)
        return;
    const std::size_t size = std::max(bytes - total, std::size_t{1} << 20);
    blocks_.push_back(Block{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size + 32]), size});
}

namespace
{

// Draws with more vertices than this are drawn on their own (split into bands of rows), after
// the list: their shaded vertices would take too much memory.
constexpr std::uint32_t kMaxDeferredVertices = 1u << 16;
// A list this long is executed before it takes more.
constexpr std::size_t kMaxDeferredDraws = 1u << 16;
// Entries a batch has room for: as many as a list takes before it is executed, so that a batch
// never grows (one that fills while the driver thread is busy with the other would otherwise
// reallocate in the middle of a frame, long after the first). Untouched room costs no memory.
constexpr std::size_t kReservedDraws = kMaxDeferredDraws;
// A batch this long goes to the driver thread when a batch is free to record into; one this
// long waits for one.
constexpr std::size_t kBatchDraws = 1024;
constexpr std::size_t kFullBatchDraws = 8192;
// A batch's memory grows at once to what a full batch of such entries takes (up to this much),
// so that a batch larger than the ones before, in a later frame, finds room.
constexpr std::size_t kForeseenBytes = std::size_t{32} << 20;

// (Only from a batch of kBatchDraws entries or more: a few entries' bytes say little, a state's
// copy alone may be most of them.)
std::size_t Foreseen(std::size_t used, std::size_t entries)
{
    return entries >= kBatchDraws ? std::min(used / entries * kFullBatchDraws, kForeseenBytes) : 0;
}

std::atomic<std::uint64_t> gStateSerial{0};

constexpr std::size_t kConstantViews = shader::kMaxConstantBuffers;

// The tiles a fill covers: all of its target's.
void FillTiles(DeferredDraw& f)
{
    f.box.x0 = f.box.y0 = 0;
    f.box.x1 = static_cast<std::uint16_t>((f.fillTarget.width - 1) / kTileSize);
    f.box.y1 = static_cast<std::uint16_t>((f.fillTarget.height - 1) / kTileSize);
}

void FillTile(const DeferredDraw& f, std::uint32_t tx, std::uint32_t ty)
{
    const RenderTarget& t = f.fillTarget;
    const std::uint32_t x0 = tx * kTileSize, y0 = ty * kTileSize;
    const std::uint32_t x1 = std::min<std::uint32_t>(x0 + kTileSize, t.width);
    const std::uint32_t y1 = std::min<std::uint32_t>(y0 + kTileSize, t.height);
    const std::size_t bytes = std::size_t{x1 - x0} * 4;
    for (std::uint32_t y = y0; y < y1; ++y)
    {
        // The texel, then ever longer copies of what is filled so far.
        std::uint8_t* row = t.data + std::size_t{y} * t.pitch + std::size_t{x0} * 4;
        std::memcpy(row, &f.fillValue, 4);
        for (std::size_t done = 4; done < bytes; done *= 2)
            std::memcpy(row + done, row, std::min(done, bytes - done));
    }
}

// A tile job reads, for each of its draws, memory other threads wrote last: the entry and its
// constant views (the recording thread), the shaded vertices and primitives' tiles (whichever
// thread shaded the draw). Each is a miss in this core's caches; fetched a few draws ahead
// they overlap instead of stalling one after another. Three steps, as each address is read
// from the step before: the entry, then what it points to, then the constants' contents.
// (Inlined by force: GCC takes a function made only of prefetches for one without effects and
// drops its calls.)
[[gnu::always_inline]] inline void Prefetch(const void* p)
{
    __builtin_prefetch(p, 0, 3);
}

[[gnu::always_inline]] inline void PrefetchEntry(const DeferredDraw& d)
{
    const auto* p = reinterpret_cast<const char*>(&d);
    for (std::size_t at = 0; at < sizeof d; at += 64)
        Prefetch(p + at);
}

[[gnu::always_inline]] inline void PrefetchPointees(const DeferredDraw& d)
{
    if (d.fill)
        return;
    Prefetch(d.vsConstants);
    Prefetch(d.psConstants);
    // The shaded vertices and, right after them, the primitives' tiles.
    const auto* p = reinterpret_cast<const char*>(d.records);
    const auto* q = reinterpret_cast<const char*>(d.prims);
    if (!p || !q)
        return;
    for (int line = 0; line < 8 && p <= q; ++line, p += 64)
        Prefetch(p);
    Prefetch(q);
}

[[gnu::always_inline]] inline void PrefetchContents(const DeferredDraw& d)
{
    if (d.fill)
        return;
    for (std::uint32_t i = 0; i < d.psCount && i < 2; ++i)
        Prefetch(d.psConstants[i].data);
}

[[gnu::always_inline]] inline void PrefetchAhead(const DeferredDraw* draws,
                                                 const std::uint32_t* bins, std::uint32_t k,
                                                 std::uint32_t end)
{
    if (k + 8 < end)
        PrefetchEntry(draws[bins[k + 8]]);
    if (k + 4 < end)
        PrefetchPointees(draws[bins[k + 4]]);
    if (k + 2 < end)
        PrefetchContents(draws[bins[k + 2]]);
}

} // namespace

struct DrawList::Impl
{
    // Entries are recorded into one batch while the driver thread executes the ones handed
    // over before, in the order they were recorded: recording the next draws overlaps drawing
    // the earlier ones. The driver shades a batch's vertices in the same pool run that draws
    // the tiles of the batch before it, so threads done with their tiles shade instead of
    // waiting for the run's last tile: one batch is drawn, the next shaded, a third recorded.
    struct Batch
    {
        Arena memory; // states, kept constants and the draws' views
        std::vector<DeferredDraw> draws;
        std::uint32_t width = 0, height = 0; // the pixels the targets span
        // The shaded vertices and primitives' tiles, each draw's at the place counted for it
        // beforehand (so no thread allocates; the memory grows only with the largest batch).
        std::unique_ptr<std::uint8_t[]> shaded;
        std::size_t shadedSize = 0;
        std::uint8_t* shadedBase = nullptr;
        std::uint64_t order = 0; // when it was handed over (guarded by `lock`)
        enum class Use
        {
            Free,
            Recording,
            Queued, // handed over, waiting for the driver
            Driving,
        };
        Use use = Use::Free; // guarded by `lock`
    };
    static constexpr int kBatches = 3;
    Batch batches[kBatches];
    Batch* rec = &batches[0]; // the batch being recorded
    std::thread driver;       // made at the first batch handed over
    // A forked child has only the forking thread: the driver's handle is moved here, never
    // joined or destroyed (destroying a joinable one ends the process).
    alignas(std::thread) unsigned char parkedDriver[sizeof(std::thread)];
    std::mutex lock;
    std::condition_variable wake, done;
    std::uint32_t pending = 0; // batches queued or driven (guarded by `lock`)
    std::uint64_t handed = 0;  // batches handed over so far (guarded by `lock`)
    bool stop = false;
    std::atomic<std::size_t> inFlight{0}; // the entries of those batches, until they are done
    const PipelineState* state = nullptr;
    std::uint64_t stateSerial = 0;
    const ConstantBufferView* lastVs = nullptr;
    const ConstantBufferView* lastPs = nullptr;
    std::uint8_t lastVsCount = 0, lastPsCount = 0;
    // The targets every entry of the recorded batch shares (null: none yet).
    const std::uint8_t* target = nullptr;
    const std::uint8_t* depth = nullptr;
    // The tiles of the batch being drawn (one at a time) and their draws.
    std::uint32_t cols = 0, rows = 0;
    std::vector<std::uint32_t> binStart, binFill, bins, order;
    Rasterizer direct; // draws too large to defer

    // Whether an entry with these targets (null: does not use one) can join the list; takes
    // them as the list's when it can.
    bool Join(const std::uint8_t* t, const std::uint8_t* d, std::uint32_t w, std::uint32_t h)
    {
        if ((t && target && t != target) || (d && depth && d != depth))
            return false;
        target = t ? t : target;
        depth = d ? d : depth;
        rec->width = std::max(rec->width, w);
        rec->height = std::max(rec->height, h);
        return true;
    }
    // The threads a run of the pool takes. `background`: on the driver thread while recording
    // goes on, which then keeps one core.
    static std::uint32_t Threads(bool background);
    // Places each draw's shaded memory in the batch's buffer (growing it when needed).
    static void Place(Batch& batch);
    // Job `job` of the batch's vertex shading (runs of consecutive draws), and their number.
    static std::uint32_t ShadeChunk(const Batch& batch, std::uint32_t threads);
    static void Shade(Batch& batch, std::uint32_t chunk, std::uint32_t job);
    // Each tile's draws, in the order they were recorded (`order`: the tiles with draws, the
    // busiest first).
    void Bin(const Batch& batch);
    void DrawTile(const Batch& batch, std::uint32_t job) const;
    // Executes a batch on the calling thread and the pool.
    void Run(Batch& batch, bool background = false);
    void Reset();
    void Wait();
    // Hands the recorded batch to the driver when it has enough entries and a batch is free to
    // record into; waits for one when the batch is full.
    void MaybeSubmit();
    bool Submit(bool full);
    void Drive();

    // Every list, for the fork handlers. Before a fork each list's batch on the driver thread
    // is finished and the list's lock taken, so that the child gets whole batches and no lock
    // held by a thread it lacks; in the child the lists have no driver thread (the next batch
    // handed over starts one) and their locks and condition variables start afresh.
    struct Forks
    {
        static void Add(Impl* list);
        static void Remove(Impl* list);
        static void Prepare();
        static void Parent();
        static void Child();
    };

    Impl()
    {
        rec->use = Batch::Use::Recording;
        Forks::Add(this);
    }
    ~Impl()
    {
        Forks::Remove(this);
        if (!driver.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(lock);
            stop = true;
        }
        wake.notify_one();
        driver.join();
    }
};

namespace
{

struct ListRegistry
{
    std::mutex lock;
    std::vector<DrawList::Impl*> lists;
};

ListRegistry& Lists()
{
    // Never destroyed: lists may go in static destructors of other modules.
    static ListRegistry* registry = []
    {
        pthread_atfork(&DrawList::Impl::Forks::Prepare, &DrawList::Impl::Forks::Parent,
                       &DrawList::Impl::Forks::Child);
        return new ListRegistry;
    }();
    return *registry;
}

} // namespace

void DrawList::Impl::Forks::Add(Impl* list)
{
    ListRegistry& r = Lists();
    std::lock_guard<std::mutex> hold(r.lock);
    r.lists.push_back(list);
}

void DrawList::Impl::Forks::Remove(Impl* list)
{
    ListRegistry& r = Lists();
    std::lock_guard<std::mutex> hold(r.lock);
    r.lists.erase(std::find(r.lists.begin(), r.lists.end(), list));
}

void DrawList::Impl::Forks::Prepare()
{
    ListRegistry& r = Lists();
    r.lock.lock();
    for (Impl* list : r.lists)
    {
        std::unique_lock<std::mutex> guard(list->lock);
        list->done.wait(guard, [&] { return list->pending == 0; });
        guard.release(); // held until after the fork
    }
}

void DrawList::Impl::Forks::Parent()
{
    ListRegistry& r = Lists();
    for (Impl* list : r.lists)
        list->lock.unlock();
    r.lock.unlock();
}

void DrawList::Impl::Forks::Child()
{
    // The driver threads may have been waiting on `wake`: its state holds them.
    ListRegistry& r = Lists();
    for (Impl* list : r.lists)
    {
        if (list->driver.joinable())
            new (list->parkedDriver) std::thread(std::move(list->driver));
        new (&list->lock) std::mutex;
        new (&list->wake) std::condition_variable;
        new (&list->done) std::condition_variable;
    }
    new (&r.lock) std::mutex;
}

DrawList::DrawList() : impl_(std::make_unique<Impl>()) {}
DrawList::~DrawList()
{
    Execute();
}

void DrawList::Impl::Wait()
{
    if (inFlight.load(std::memory_order_acquire) == 0)
        return;
    std::unique_lock<std::mutex> guard(lock);
    done.wait(guard, [&] { return pending == 0; });
}

void DrawList::Impl::MaybeSubmit()
{
    if (rec->draws.size() >= kBatchDraws)
        Submit(rec->draws.size() >= kFullBatchDraws);
}

bool DrawList::Impl::Submit(bool full)
{
    Batch* next = nullptr;
    std::size_t foresee = 0;
    {
        std::unique_lock<std::mutex> guard(lock);
        const auto free = [&]
        {
            for (Batch& b : batches)
                if (b.use == Batch::Use::Free)
                    next = &b;
            return next != nullptr;
        };
        if (!free())
        {
            // A full batch waits for the driver: the recording never runs more than two
            // batches ahead of the drawing, so no batch outgrows what the first frames made.
            if (!full)
                return false;
            done.wait(guard, free);
        }
        if (!driver.joinable())
        {
            try
            {
                driver = std::thread([this] { Drive(); });
            }
            catch (const std::system_error&)
            {
                return false; // no thread to be had: the batch grows until it is executed
            }
        }
        foresee = Foreseen(rec->memory.Used(), rec->draws.size());
        rec->use = Batch::Use::Queued;
        rec->order = handed++;
        ++pending;
        inFlight.fetch_add(rec->draws.size(), std::memory_order_release);
        next->use = Batch::Use::Recording;
    }
    wake.notify_one();
    rec = next;
    Reset();
    rec->memory.Reserve(foresee);
    return true;
}

void DrawList::Impl::Drive()
{
    std::unique_lock<std::mutex> guard(lock);
    // The queued batch handed over first, or null.
    const auto take = [&]() -> Batch*
    {
        Batch* first = nullptr;
        for (Batch& b : batches)
            if (b.use == Batch::Use::Queued && (!first || b.order < first->order))
                first = &b;
        if (first)
            first->use = Batch::Use::Driving;
        return first;
    };
    for (;;)
    {
        wake.wait(guard, [&] { return stop || pending != 0; });
        Batch* cur = take();
        if (!cur)
            return; // stopped, with nothing left
        guard.unlock();
        Pool& pool = Pool::Get();
        const std::uint32_t threads = Threads(true);
        Place(*cur);
        {
            const std::uint32_t chunk = ShadeChunk(*cur, threads);
            const auto count = static_cast<std::uint32_t>(cur->draws.size());
            const std::uint32_t jobs = (count + chunk - 1) / chunk;
            const auto shade = [&](std::uint32_t job) { Shade(*cur, chunk, job); };
            if (!pool.Run(jobs, threads, shade))
                for (std::uint32_t j = 0; j < jobs; ++j)
                    shade(j);
        }
        Bin(*cur);
        while (cur)
        {
            guard.lock();
            Batch* next = take();
            guard.unlock();
            // The tiles of this batch, then the vertices of the next one: a thread out of
            // tiles shades.
            const auto tiles = static_cast<std::uint32_t>(order.size());
            std::uint32_t chunk = 1, shadeJobs = 0;
            if (next)
            {
                Place(*next);
                chunk = ShadeChunk(*next, threads);
                const auto count = static_cast<std::uint32_t>(next->draws.size());
                shadeJobs = (count + chunk - 1) / chunk;
            }
            const auto job = [&](std::uint32_t j)
            {
                if (j < tiles)
                    DrawTile(*cur, j);
                else
                    Shade(*next, chunk, j - tiles);
            };
            if (!pool.Run(tiles + shadeJobs, threads, job))
                for (std::uint32_t j = 0; j < tiles + shadeJobs; ++j)
                    job(j);
            guard.lock();
            cur->use = Batch::Use::Free;
            inFlight.fetch_sub(cur->draws.size(), std::memory_order_release);
            --pending;
            guard.unlock();
            done.notify_all();
            if (next)
                Bin(*next);
            cur = next;
        }
        guard.lock();
    }
}

void DrawList::SetState(const PipelineState& state)
{
    Impl& m = *impl_;
    if ((state.target.data && m.target && state.target.data != m.target) ||
        (state.depthTarget.data && m.depth && state.depthTarget.data != m.depth))
        Execute();
    m.state = new (m.rec->memory.Alloc(sizeof(PipelineState))) PipelineState(state);
    m.stateSerial = gStateSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool DrawList::HasState() const
{
    return impl_->state != nullptr;
}

const std::uint8_t* DrawList::Keep(const void* data, std::size_t size)
{
    auto* p = static_cast<std::uint8_t*>(impl_->rec->memory.Alloc(size));
    if (size)
        std::memcpy(p, data, size);
    return p;
}

std::size_t DrawList::Size() const
{
    return impl_->rec->draws.size() + impl_->inFlight.load(std::memory_order_acquire);
}

void DrawList::Add(const ConstantBufferView* vsConstants, const ConstantBufferView* psConstants,
                   const DrawCall& call)
{
    Add(vsConstants, kConstantViews, psConstants, kConstantViews, 0, call);
}

void DrawList::Add(const ConstantBufferView* vsConstants, std::uint32_t vsCount,
                   const ConstantBufferView* psConstants, std::uint32_t psCount, std::uint32_t same,
                   const DrawCall& call)
{
    Impl& m = *impl_;
    if (!m.state || call.count == 0)
    {
        // Unrecorded: the next call's views are not those of the last recorded draw.
        m.lastVs = m.lastPs = nullptr;
        return;
    }
    const PipelineState& s = *m.state;
    if (call.count > kMaxDeferredVertices)
    {
        // What was recorded comes first; then this draw, on its own.
        m.Wait();
        m.Run(*m.rec);
        PipelineState own = s;
        std::memcpy(own.vs.constantBuffers, vsConstants, sizeof own.vs.constantBuffers);
        std::memcpy(own.ps.constantBuffers, psConstants, sizeof own.ps.constantBuffers);
        m.direct.Draw(own, call);
        m.Reset();
        return;
    }
    const std::uint32_t w = std::max(s.target.data ? s.target.width : 0u,
                                     s.depthTarget.data ? s.depthTarget.width : 0u);
    const std::uint32_t h = std::max(s.target.data ? s.target.height : 0u,
                                     s.depthTarget.data ? s.depthTarget.height : 0u);
    if (!m.Join(s.target.data, s.depthTarget.data, w, h))
    {
        m.lastVs = m.lastPs = nullptr;
        return; // cannot happen: SetState executed the list
    }
    // The views up to the last bound one are kept; consecutive draws often see the same
    // constants, and then share them (the caller may say so, or they are compared).
    const auto keepViews = [&](const ConstantBufferView* given, std::uint32_t bound, bool unchanged,
                               const ConstantBufferView*& last, std::uint8_t& lastCount,
                               std::uint8_t& count)
    {
        if (unchanged && last)
        {
            count = lastCount;
            return last;
        }
        count = static_cast<std::uint8_t>(std::min<std::size_t>(bound, kConstantViews));
        while (count > 0 && !given[count - 1].data)
            --count;
        const std::size_t bytes = sizeof(ConstantBufferView) * count;
        if (!last || lastCount != count || std::memcmp(last, given, bytes) != 0)
        {
            auto* p = static_cast<ConstantBufferView*>(m.rec->memory.Alloc(bytes));
            std::memcpy(p, given, bytes);
            last = p;
            lastCount = count;
        }
        return last;
    };
    if (m.rec->draws.capacity() == 0)
        m.rec->draws.reserve(kReservedDraws);
    DeferredDraw& d = m.rec->draws.emplace_back();
    d.state = m.state;
    d.stateSerial = m.stateSerial;
    d.vsConstants =
        keepViews(vsConstants, vsCount, (same & 1) != 0, m.lastVs, m.lastVsCount, d.vsCount);
    d.psConstants =
        keepViews(psConstants, psCount, (same & 2) != 0, m.lastPs, m.lastPsCount, d.psCount);
    d.call = call;
    if (m.rec->draws.size() >= kMaxDeferredDraws)
        Execute();
    else
        m.MaybeSubmit();
}

void DrawList::AddFill(const RenderTarget& target, bool depth, std::uint32_t value)
{
    Impl& m = *impl_;
    if (!target.data || target.width == 0 || target.height == 0)
        return;
    const std::uint8_t* t = depth ? nullptr : target.data;
    const std::uint8_t* d = depth ? target.data : nullptr;
    if (!m.Join(t, d, target.width, target.height))
    {
        Execute();
        m.Join(t, d, target.width, target.height);
    }
    DeferredDraw f;
    f.fill = true;
    f.fillTarget = target;
    f.fillValue = value;
    if (m.rec->draws.capacity() == 0)
        m.rec->draws.reserve(kReservedDraws);
    m.rec->draws.push_back(f);
    if (m.rec->draws.size() >= kMaxDeferredDraws)
        Execute();
    else
        m.MaybeSubmit();
}

void DrawList::Execute()
{
    Impl& m = *impl_;
    // With batches still being drawn, the last one goes to the driver too (its vertices are
    // shaded while the tiles before it are drawn); otherwise it is drawn here at once.
    if (m.inFlight.load(std::memory_order_acquire) == 0 || m.rec->draws.empty() || !m.Submit(true))
        m.Run(*m.rec);
    m.Wait();
    m.Reset();
}

void DrawList::Impl::Reset()
{
    rec->draws.clear();
    rec->memory.Reset();
    rec->width = rec->height = 0;
    state = nullptr;
    lastVs = lastPs = nullptr;
    target = depth = nullptr;
}

std::uint32_t DrawList::Impl::Threads(bool background)
{
    std::uint32_t threads = MaxThreads();
    // Every core busy with the batch would take the recording thread's core from it.
    static const std::uint32_t cores = std::max(std::thread::hardware_concurrency(), 1u);
    if (background && threads >= cores && threads > 2)
        threads = cores - 1;
    return threads;
}

void DrawList::Impl::Place(Batch& batch)
{
    std::size_t total = 32;
    for (DeferredDraw& d : batch.draws)
    {
        d.shadedAt = total;
        total += ShadedBytes(d);
    }
    if (total > batch.shadedSize)
    {
        batch.shadedSize =
            std::max({total, 2 * batch.shadedSize, Foreseen(total, batch.draws.size())});
        batch.shaded.reset(new std::uint8_t[batch.shadedSize + 32]);
    }
    std::uint8_t* base = batch.shaded.get();
    base += (32 - reinterpret_cast<std::uintptr_t>(base) % 32) % 32;
    batch.shadedBase = base;
}

std::uint32_t DrawList::Impl::ShadeChunk(const Batch& batch, std::uint32_t threads)
{
    const auto count = static_cast<std::uint32_t>(batch.draws.size());
    return std::max<std::uint32_t>(8, count / (threads * 8));
}

void DrawList::Impl::Shade(Batch& batch, std::uint32_t chunk, std::uint32_t job)
{
    std::vector<DeferredDraw>& draws = batch.draws;
    const auto count = static_cast<std::uint32_t>(draws.size());
    const std::uint32_t end = std::min(count, (job + 1) * chunk);
    for (std::uint32_t i = job * chunk; i < end; ++i)
        if (draws[i].fill)
            FillTiles(draws[i]);
        else
            ShadeDeferred(draws[i], batch.shadedBase + draws[i].shadedAt);
}

void DrawList::Impl::Bin(const Batch& batch)
{
    const std::vector<DeferredDraw>& draws = batch.draws;
    const auto count = static_cast<std::uint32_t>(draws.size());
    cols = (batch.width + kTileSize - 1) / kTileSize;
    rows = (batch.height + kTileSize - 1) / kTileSize;
    const std::uint32_t tiles = cols * rows;
    binStart.assign(tiles + 1, 0);
    for (const DeferredDraw& d : draws)
        if (!d.box.Empty())
            for (std::uint32_t ty = d.box.y0; ty <= d.box.y1 && ty < rows; ++ty)
                for (std::uint32_t tx = d.box.x0; tx <= d.box.x1 && tx < cols; ++tx)
                    ++binStart[ty * cols + tx + 1];
    for (std::uint32_t t = 0; t < tiles; ++t)
        binStart[t + 1] += binStart[t];
    if (bins.capacity() < binStart[tiles])
        bins.reserve(std::max<std::size_t>(binStart[tiles], 4 * kReservedDraws));
    bins.resize(binStart[tiles]);
    binFill.assign(binStart.begin(), binStart.end() - 1);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const TileBox& b = draws[i].box;
        if (!b.Empty())
            for (std::uint32_t ty = b.y0; ty <= b.y1 && ty < rows; ++ty)
                for (std::uint32_t tx = b.x0; tx <= b.x1 && tx < cols; ++tx)
                    bins[binFill[ty * cols + tx]++] = i;
    }
    // The busiest tiles first, so that no thread is left with a long one at the end.
    order.clear();
    for (std::uint32_t t = 0; t < tiles; ++t)
        if (binStart[t + 1] > binStart[t])
            order.push_back(t);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b)
              {
                  const std::uint32_t na = binStart[a + 1] - binStart[a];
                  const std::uint32_t nb = binStart[b + 1] - binStart[b];
                  return na != nb ? na > nb : a < b;
              });
}

void DrawList::Impl::DrawTile(const Batch& batch, std::uint32_t job) const
{
    const DeferredDraw* draws = batch.draws.data();
    const std::uint32_t t = order[job];
    const std::uint32_t tx = t % cols, ty = t / cols;
    const std::uint32_t end = binStart[t + 1];
    for (std::uint32_t k = binStart[t]; k < end; ++k)
    {
        PrefetchAhead(draws, bins.data(), k, end);
        const DeferredDraw& d = draws[bins[k]];
        if (d.fill)
            FillTile(d, tx, ty);
        else
            DrawDeferredTile(d, tx, ty);
    }
}

void DrawList::Impl::Run(Batch& batch, bool background)
{
    if (batch.draws.empty())
        return;
    Pool& pool = Pool::Get();
    const std::uint32_t threads = Threads(background);
    Place(batch);
    const std::uint32_t chunk = ShadeChunk(batch, threads);
    const auto count = static_cast<std::uint32_t>(batch.draws.size());
    const std::uint32_t chunks = (count + chunk - 1) / chunk;
    const auto shade = [&](std::uint32_t job) { Shade(batch, chunk, job); };
    if (!pool.Run(chunks, threads, shade))
        for (std::uint32_t j = 0; j < chunks; ++j)
            shade(j);
    Bin(batch);
    const auto draw = [&](std::uint32_t job) { DrawTile(batch, job); };
    const auto jobs = static_cast<std::uint32_t>(order.size());
    if (!pool.Run(jobs, threads, draw))
        for (std::uint32_t j = 0; j < jobs; ++j)
            draw(j);
}

} // namespace platform::raster
