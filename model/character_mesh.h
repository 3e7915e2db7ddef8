// The character model: skinned mesh hierarchy, animation playback and drawing.
// Loading and the frame accessors live in character_mesh.cpp, clip playback and
// root motion in character_playback.cpp, composition, skinning and drawing in
// character_drawing.cpp.
#pragma once

#include <cstdint>

#include "framework/maths/d3dx_math.h"
#include "framework/result.h"
#include "model/character_frame.h"
#include "model/playback_settings.h"

struct MeshFrame;
struct MeshContainer;
class ID3DXAnimationController;
class RenderDevice;
class Segment_data;
struct MaterialDeviceObjects;

// Receives the clip's callback keys; does nothing.
class VonziXCallbackHandler {
public:
    virtual ~VonziXCallbackHandler() = default;
    virtual HRESULT HandleCallback(unsigned track, void* callback_data);
};

class CCharacterMesh {
public:
    static constexpr int kMaxFrames = 120;

    explicit CCharacterMesh(const PlaybackSettings& settings = default_playback_settings());
    virtual ~CCharacterMesh();
    CCharacterMesh(const CCharacterMesh&) = delete;
    CCharacterMesh& operator=(const CCharacterMesh&) = delete;

    // Loading and frame access
    // The materials take the scene's effect objects; the file's own effects share its pool.
    HRESULT Load(RenderDevice* device, const char* path, const MaterialDeviceObjects& objects);
    void Release();
    void SetFramePoseRotation(int frame_index, const D3DXMATRIX* m);
    void GetFrameCombined(D3DXMATRIX* out, int frame_index) const;
    void GetFramePoseCombined(D3DXMATRIX* out, int frame_index) const;
    void GetFrameLocal(D3DXMATRIX* out, int frame_index) const;

    // Clip playback (virtual so that the behaviour's tests can record the calls)
    virtual int PlaySegment(int set_index, Segment_data* segment, int force, double transition_seconds);
    virtual int PlayClip(int set_index, double position, double transition_seconds, int force, Segment_data* segment);
    double TrackPeriod(unsigned track) const;
    double TrackPosition(unsigned track) const;
    // Advances the clip by the frame time, moves the root by its motion inside the desktop
    // and skins the character.
    CharacterFrameOutput Update(const CharacterFrameInput& in);

    // Composition, skinning, drawing
    void ComposeAnimated(MeshFrame* frame, const D3DXMATRIX* parent);
    void ComposePose(MeshFrame* frame, const D3DXMATRIX* parent);
    void CopyAnimatedToPose(MeshFrame* frame);
    void SkinCharacter();
    void Draw(RenderDevice* device, const CharacterDrawInput& in);

    // Fields, in the described order
    D3DXMATRIX* bone_matrices = nullptr;
    std::uint32_t max_bones = 0;
    MeshContainer* skinned_container = nullptr;
    MeshFrame* frames[kMaxFrames] = {};
    double time_divisor = 1.0;
    double transition_time = 0.0;
    std::uint32_t current_track = 0;
    MeshFrame* root = nullptr;
    double anim_time = 0.0;
    ID3DXAnimationController* controller = nullptr;
    D3DXVECTOR3 root_motion{0, 0, 0};
    float rest_height = 0.0f;
    Segment_data* current_segment = nullptr;
    VonziXCallbackHandler callback_handler;
    void* callback_data = nullptr;

    PlaybackSettings playback;
    // The bounding sphere of the loaded hierarchy (world units).
    D3DXVECTOR3 bounding_sphere_center{0, 0, 0};
    float bounding_sphere_radius = 0.0f;
    // Number of filled slots of frames.
    int named_frame_count = 0;
    // The device the meshes were loaded for; Release makes it current to free their copies
    // in video memory.
    RenderDevice* device = nullptr;
};
