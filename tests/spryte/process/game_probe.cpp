// A small game run as a program of its own, for what only a whole process shows: signals, the
// choice of window backend, the load counter (in the working folder) at the end.
//   game_probe <mode>
// Modes: run (three frames, then Quit), wait (announces "running" and runs until closed),
// stuck (announces "running", then never returns from Update), throw (throws out of Update
// of frame 2; main catches it). Reports on standard output: "running", "unloaded",
// "frames=N", "live=N" (Direct3D objects left after Run), "caught N".
#include <spryte/Spryte.h>
#include <spryte/testing/d3d11_testing.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

struct ProbeError
{
    int code;
};

class Probe : public Veko::aocGame
{
public:
    explicit Probe(std::string m) : mode(std::move(m)) {}

    int frames = 0;

    void Initialize() override { SetWindowName("probe"); }
    void LoadContent() override
    {
        quad = new Veko::aocSpriteQuad({150, 100}, {250, 100}, {250, 200}, {150, 200}, {200, 150},
                                       Veko::aocColor(1.0f, 0.5f, 0.0f, 1.0f));
        quad->Update();
    }
    void Update() override
    {
        ++frames;
        if (frames == 1 && (mode == "wait" || mode == "stuck"))
        {
            std::printf("running\n");
            std::fflush(stdout);
        }
        if (mode == "stuck")
            for (int i = 0; i < 2000; ++i) // 20 s at most
                usleep(10'000);
        if (mode == "run" && frames == 3)
            Quit();
        if (mode == "throw" && frames == 2)
            throw ProbeError{42};
        if (frames == 600) // the parent never waits this long
        {
            std::printf("timeout\n");
            Quit();
        }
    }
    void Render() override { quad->Draw(); }
    void UnloadContent() override
    {
        delete quad;
        quad = nullptr;
        std::printf("unloaded\n");
        std::fflush(stdout);
    }

private:
    std::string mode;
    Veko::aocSpriteQuad* quad = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Probe probe(argv[1]);
    try
    {
        probe.Run();
    }
    catch (const ProbeError& e)
    {
        std::printf("caught %d\n", e.code);
    }
    std::printf("frames=%d\nlive=%zu\n", probe.frames, platform::d3d11_testing::LiveObjectCount());
    return 0;
}
