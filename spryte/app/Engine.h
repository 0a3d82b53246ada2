// Engine: the abstract base of the running game. It owns the window, the Direct3D 11 device,
// its immediate context and swap chain, the back-buffer and depth views, the five fixed
// pipeline states, the viewport and the clear colour, and drives a game's whole life through
// the hooks that Run calls in a fixed order.
#pragma once

#include "../horlo/AnimTimer.h"
#include "../Platform.h"
#include "../SpryteExport.h"

namespace Veko
{

class SPRYTE_API Engine
{
public:
    // Capacity of the window-name buffer, terminator included.
    static constexpr int WINDOW_NAME_SIZE = 128;

    Engine(const char* name, int width, int height);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Destroys the game timer; the Direct3D objects are proCleanup's to release.
    virtual ~Engine();

    // The game's hooks.
    virtual void Initialize() = 0;
    virtual void LoadContent() = 0;
    virtual void UnloadContent() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;

private:
    // The engine's own hooks around the game's.
    virtual void privPostInitialize() = 0;
    virtual void privPreLoadContent() = 0;
    virtual void privPostLoadContent() = 0;
    virtual void privPreUpdate() = 0;
    virtual void privPreRender() = 0;
    virtual void privPostRender() = 0;
    virtual void privPostUnLoadContent() = 0;

public:
    // True exactly when the last message the pump took is WM_QUIT.
    virtual bool Quit();

    // Initialise, make the window and device, load, run frames until Quit, unload, tear down.
    // When the window or the device cannot be made, the run ends right after the message box:
    // no content is loaded, no frame runs, and the teardown releases what was made. An
    // exception out of a hook ends the run the same way (UnloadContent first when LoadContent
    // had finished, the window closed last) and goes on to the caller unchanged. Ctrl-C and
    // SIGTERM close the window as its close button does. Run again from inside its own run:
    // a warning, nothing else.
    void Run();

    // Makes the window and the device; 0 on success, -1 after the failure's message box.
    int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, wchar_t* lpCmdLine, int nCmdShow);
    // Registers the window class, creates and shows the window; 0 or -1.
    int InitApplication(HINSTANCE hInstance, int nCmdShow);
    // Creates the device, swap chain, views and states for the measured client area; 0 or -1.
    int InitDirectX(HINSTANCE hInstance, int vsync);
    // The refresh rate of the first output's mode of exactly this size (the last one listed
    // wins), 0/1 when none matches or vsync is 0. A failing DXGI call shows a message box and
    // throws a new std::runtime_error* (the catcher deletes it).
    DXGI_RATIONAL QueryRefreshRate(unsigned screenWidth, unsigned screenHeight, int vsync);

    static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    void proSetWidthHeight(int width, int height);
    void proSetClearColor(float red, float green, float blue, float alpha);
    // Clears the name buffer, then copies at most 127 characters of name into it.
    void proSetWindowName(const char* name);
    // Binds the solid raster state, the viewport, the targets, the opaque blend state and the
    // depth-stencil state.
    void proSetDefaultTargetMode();
    // Clears the back buffer to the clear colour and the depth buffer to 1.0, stencil 0.
    void proClearDepthStencilBuffer();
    void proPresent(bool vsync);
    // Frees the name buffer and releases every Direct3D object, in reverse order of need.
    void proCleanup();

public:
    // The running game's device objects; the graphics objects reach them through the game.
    HWND hWnd;
    ID3D11Device* pDevice;
    ID3D11DeviceContext* pContext;
    IDXGISwapChain* pSwapChain;
    ID3D11RenderTargetView* pRenderTargetView;
    ID3D11DepthStencilView* pDepthStencilView;
    ID3D11Texture2D* pDepthStencilBuffer;
    ID3D11BlendState* pBlendStateOpaque;
    ID3D11BlendState* pBlendStateAlpha;
    ID3D11DepthStencilState* pDepthStencilState;
    ID3D11RasterizerState* pRasterStateSolid;
    ID3D11RasterizerState* pRasterStateWireframe;
    D3D11_VIEWPORT viewport;
    float clearColor[4];
    char* pWindowName;
    int width;
    int height;
    AnimTimer gameTimer;

private:
    // True when the window and every Direct3D object of InitDirectX exist.
    bool privIsReady() const;
    // After an exception out of a hook: UnloadContent when asked (its own exception is
    // dropped), the teardown (which deletes the game), then the window goes.
    void privTearDownAfterThrow(bool unload);
};

} // namespace Veko
