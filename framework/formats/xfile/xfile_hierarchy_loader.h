// Loads a .X file into a frame hierarchy through the caller's allocation interface, and
// hands back its keyframed animation sets for the animation controller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/animation/animation_data.h"
#include "framework/mesh/d3dx_frame.h"
#include "framework/result.h"
#include "framework/formats/xfile/xfile_document.h"

class RenderDevice;

struct XLoadReport {
    std::string error;                  // why the load failed
    std::vector<std::string> warnings;  // what was skipped or repaired
};

// Frames are created in file order, each before its mesh containers and its children;
// a frame's containers follow the file order. On failure everything made so far is
// destroyed again, root is null and the result is a failure code.
HRESULT D3DXLoadMeshHierarchyFromX(const char* path, std::uint32_t options, RenderDevice* device,
                                   ID3DXAllocateHierarchy* allocator, D3DXFRAME** root,
                                   std::vector<XAnimationSetData>* animation_sets, XLoadReport* report = nullptr);

// The same from a document already read.
HRESULT build_mesh_hierarchy(const XFileDocument& doc, std::uint32_t options, RenderDevice* device,
                             ID3DXAllocateHierarchy* allocator, D3DXFRAME** root, XLoadReport* report);
