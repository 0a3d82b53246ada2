// The memory-bandwidth ceiling: each sprite's pixels read and written once by a plain loop over
// the same spans, with no sampling and no blending maths. With several threads the rows are
// cut into one band per thread, each band's spans kept in sprite order.
//
// The spans are those of the sprites in the first frame: finding them is rasterization, which
// the ceiling leaves out; the sprites still turn as in every renderer.

#include "renderer.h"

#include <barrier>
#include <cstring>
#include <thread>

namespace sidebyside
{

namespace
{

constexpr std::uint32_t kClearPixel = std::uint32_t(kClear[0]) | std::uint32_t(kClear[1]) << 8 |
                                      std::uint32_t(kClear[2]) << 16 |
                                      std::uint32_t(kClear[3]) << 24;

// Reads and writes n pixels, on the widest vectors the machine has. The count comes as a value:
// stores through p could otherwise change it (int and unsigned may alias), which keeps the
// loop from being vectorized.
__attribute__((target_clones("avx512f", "avx2", "default"))) void Touch(std::uint32_t* p, int n)
{
    for (int x = 0; x < n; ++x)
        p[x] = (p[x] >> 1 & 0x7F7F7F7Fu) + 0x00203040u;
}

class CeilingRenderer final : public Renderer
{
public:
    explicit CeilingRenderer(unsigned threads)
        : bands_(std::max(threads, 1u)), start_(std::ptrdiff_t(bands_.size())),
          done_(std::ptrdiff_t(bands_.size())), target_(std::size_t(kWidth) * kHeight)
    {
        for (std::size_t t = 1; t < bands_.size(); ++t)
            workers_.emplace_back(
                [this, t]
                {
                    for (;;)
                    {
                        start_.arrive_and_wait();
                        if (stop_)
                            return;
                        RunBand(t);
                        done_.arrive_and_wait();
                    }
                });
    }

    ~CeilingRenderer() override
    {
        stop_ = true;
        if (!workers_.empty())
            start_.arrive_and_wait();
        for (std::thread& w : workers_)
            w.join();
    }

    std::string Describe() const override
    {
        return "read-modify-write of the covered spans, " + std::to_string(bands_.size()) +
               " thread(s)";
    }

    void Prepare(const std::vector<Sprite>& sprites) override
    {
        for (Band& b : bands_)
            b.spans.clear();
        std::vector<Span> spans;
        for (Sprite s : sprites)
        {
            // As the sprite shows in the first frame.
            Advance(s);
            spans.clear();
            AppendSpans(s, 0.0f, spans);
            for (const Span& sp : spans)
                bands_[BandOf(sp.y)].spans.push_back(sp);
        }
    }

    void Frame(std::vector<Sprite>& sprites) override
    {
        for (Sprite& s : sprites)
            Advance(s);
        if (!workers_.empty())
            start_.arrive_and_wait();
        RunBand(0);
        if (!workers_.empty())
            done_.arrive_and_wait();
    }

    bool ReadBack(std::vector<std::uint8_t>& rgba) override
    {
        rgba.resize(target_.size() * 4);
        std::memcpy(rgba.data(), target_.data(), rgba.size());
        return true;
    }

    double MinLitShare() const override { return 0.99; }

private:
    struct Band
    {
        std::vector<Span> spans;
    };

    std::size_t BandOf(int y) const { return std::size_t(y) * bands_.size() / kHeight; }

    void RunBand(std::size_t t)
    {
        const int y0 = int(t * kHeight / bands_.size()),
                  y1 = int((t + 1) * kHeight / bands_.size());
        std::uint32_t* target = target_.data();
        std::fill(target + std::size_t(y0) * kWidth, target + std::size_t(y1) * kWidth,
                  kClearPixel);
        for (const Span& sp : bands_[t].spans)
            Touch(target + std::size_t(sp.y) * kWidth + sp.x0, sp.x1 - sp.x0);
    }

    std::vector<Band> bands_;
    std::barrier<> start_, done_;
    std::vector<std::thread> workers_;
    bool stop_ = false;
    std::vector<std::uint32_t> target_;
};

} // namespace

int RunCeiling(const Serve& serve, unsigned threads)
{
    CeilingRenderer renderer(threads);
    return serve(renderer);
}

} // namespace sidebyside
