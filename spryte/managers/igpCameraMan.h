// igpCameraMan: the process-wide pool of cameras, found by their name, and the current camera
// through which every graphics object draws.
//
// All operations are static and act on the single instance. Without an instance (before
// Create, after Destroy) they do nothing harmful: Find and Add return null, and Add then leaves
// the camera with its caller; Remove, Dump and SetCurrent do nothing; GetCurrent is null.
//
// Search works through a compare node that is never in the lists: Find writes the wanted name
// into that node's placeholder camera (a perspective igpCameraNull) and lets the list compare
// every active node with it, so the placeholder keeps the last name searched for.
//
// The current camera is always a camera the manager holds: removing its node makes the current
// camera null, so it never points at a deleted camera.
#pragma once

#include "../roster/ManBase.h"
#include "../SpryteExport.h"
#include "../camera/igpCamera.h"
#include "igpCameraNode.h"

namespace Veko
{

class SPRYTE_API igpCameraMan : public ManBase
{
public:
    // Builds the instance when there is none; otherwise does nothing and the first counts stay.
    // The new manager has no current camera.
    static void Create(int reserveCount, int growCount);
    // Deletes the instance with every node and camera it holds; the instance pointer is null
    // afterwards. Does nothing without an instance.
    static void Destroy();

    // Gives the camera the name and the ownership of it to a node at the front of the active
    // list, and returns that node. A null camera adds nothing and gives null.
    static igpCameraNode* Add(igpCamera::Name name, igpCamera* camera);
    // The active node whose camera carries the name, or null.
    static igpCameraNode* Find(igpCamera::Name name);
    // Takes an active node out of the list and deletes its camera (when that was the current
    // camera, there is no current camera afterwards); null does nothing.
    static void Remove(igpCameraNode* node);
    // Prints both lists through each node's Dump.
    static void Dump();

    // The current camera becomes the camera named so, or null when there is none.
    static void SetCurrent(igpCamera::Name name);
    // The current camera, or null.
    static igpCamera* GetCurrent();

    igpCameraMan(const igpCameraMan&) = delete;
    igpCameraMan& operator=(const igpCameraMan&) = delete;

protected:
    DLink* derivedCreateNode() override;

private:
    igpCameraMan(int reserveNum, int reserveGrow);
    ~igpCameraMan() override;

    static igpCameraMan* privGetInstance();

    igpCameraNode* pCompareNode;
    igpCamera* pCurrentCamera;

    static igpCameraMan* pInstance;
};

} // namespace Veko
