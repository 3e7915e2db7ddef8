// The animation controller: plays animation sets on tracks, mixes the tracks by
// weight and writes the mixed local matrix of every animated frame.
//
// Time is the controller's global clock, advanced only by AdvanceTime. Keyed track
// events are placed on that clock; a track's position advances by the elapsed time
// times the track's speed while the track is enabled.
#pragma once

#include <string>
#include <vector>

#include "framework/animation/animation_set.h"

enum D3DXPRIORITY_TYPE {
    D3DXPRIORITY_LOW = 0,
    D3DXPRIORITY_HIGH = 1,
};

enum D3DXTRANSITION_TYPE {
    D3DXTRANSITION_LINEAR = 0,
    D3DXTRANSITION_EASEINEASEOUT = 1,
};

struct D3DXTRACK_DESC {
    D3DXPRIORITY_TYPE Priority = D3DXPRIORITY_LOW;
    float Weight = 1.0f;
    float Speed = 1.0f;
    double Position = 0.0;  // seconds on the track, not wrapped
    int Enable = 0;
};

// A keyed event; 0 is never a valid handle.
using D3DXEVENTHANDLE = unsigned;

class ID3DXAnimationCallbackHandler {
public:
    virtual ~ID3DXAnimationCallbackHandler() = default;
    virtual HRESULT HandleCallback(unsigned track, void* callback_data) = 0;
};

class ID3DXAnimationController {
public:
    explicit ID3DXAnimationController(unsigned max_tracks = 2);
    ID3DXAnimationController(const ID3DXAnimationController&) = delete;
    ID3DXAnimationController& operator=(const ID3DXAnimationController&) = delete;

    unsigned long AddRef() { return ++references_; }
    // Deletes the controller (and gives back its sets) when the last reference goes.
    unsigned long Release();

    // The matrix that animations named after the frame write.
    HRESULT RegisterAnimationOutput(const char* frame_name, D3DXMATRIX* matrix);

    // Animation sets, in registration order; the controller holds a reference to each.
    HRESULT RegisterAnimationSet(ID3DXAnimationSet* set);
    HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set);
    unsigned GetNumAnimationSets() const { return static_cast<unsigned>(sets_.size()); }
    // Both add a reference for the caller.
    HRESULT GetAnimationSet(unsigned index, ID3DXAnimationSet** set) const;
    HRESULT GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) const;

    // Tracks
    unsigned GetMaxNumTracks() const { return static_cast<unsigned>(tracks_.size()); }
    HRESULT SetTrackAnimationSet(unsigned track, ID3DXAnimationSet* set);
    // Adds a reference for the caller; null (and S_OK) when the track has no set.
    HRESULT GetTrackAnimationSet(unsigned track, ID3DXAnimationSet** set) const;
    HRESULT SetTrackEnable(unsigned track, int enable);
    HRESULT SetTrackPosition(unsigned track, double position);
    HRESULT SetTrackSpeed(unsigned track, float speed);
    HRESULT SetTrackWeight(unsigned track, float weight);
    HRESULT SetTrackPriority(unsigned track, D3DXPRIORITY_TYPE priority);
    HRESULT SetTrackDesc(unsigned track, const D3DXTRACK_DESC* desc);
    HRESULT GetTrackDesc(unsigned track, D3DXTRACK_DESC* desc) const;
    // Share of the low-priority tracks when tracks of both priorities play (0..1).
    HRESULT SetPriorityBlend(float blend);
    float GetPriorityBlend() const { return priority_blend_; }

    // Keyed events on the global clock. Speed and weight move from the value the track
    // has when the event starts to the new value over the duration.
    D3DXEVENTHANDLE KeyTrackEnable(unsigned track, int enable, double start_time);
    D3DXEVENTHANDLE KeyTrackPosition(unsigned track, double position, double start_time);
    D3DXEVENTHANDLE KeyTrackSpeed(unsigned track, float speed, double start_time, double duration,
                                  D3DXTRANSITION_TYPE transition);
    D3DXEVENTHANDLE KeyTrackWeight(unsigned track, float weight, double start_time, double duration,
                                   D3DXTRANSITION_TYPE transition);
    HRESULT UnkeyEvent(D3DXEVENTHANDLE event);
    // Drops the track's pending and running events; its values stay where they are.
    HRESULT UnkeyAllTrackEvents(unsigned track);
    unsigned GetNumTrackEvents(unsigned track) const;

    // Advances the clock, runs the events that are due, moves the enabled tracks, mixes
    // them and writes the animated frames' matrices. Callback keys that a track passes
    // go to the handler when there is one.
    HRESULT AdvanceTime(double time_delta, ID3DXAnimationCallbackHandler* handler);
    double GetTime() const { return time_; }
    // Sets the clock to 0; pending events keep their place relative to now.
    HRESULT ResetTime();

private:
    enum class EventKind { enable, position, speed, weight };
    struct Event {
        D3DXEVENTHANDLE handle = 0;
        EventKind kind = EventKind::enable;
        double start = 0, duration = 0;
        D3DXTRANSITION_TYPE transition = D3DXTRANSITION_LINEAR;
        double target = 0;
        double from = 0;
        bool started = false;
    };
    struct Output {
        std::string name;
        D3DXMATRIX* matrix = nullptr;
    };
    struct Sample {
        bool valid = false;
        D3DXVECTOR3 scale, translation;
        D3DXQUATERNION rotation;
    };
    struct Track {
        D3DXTRACK_DESC desc;
        ID3DXAnimationSet* set = nullptr;
        std::vector<int> output_of_animation;  // -1: the frame has no output
        std::vector<Event> events;             // by start time, then keying order
        std::vector<Sample> samples;           // per output, this advance
    };

    ~ID3DXAnimationController();
    bool valid_track(unsigned track) const { return track < tracks_.size(); }
    // One field of a track's description; a number must be finite.
    template <class Field>
    HRESULT set_track_field(unsigned track, Field D3DXTRACK_DESC::*field, Field value);
    void map_outputs(Track& t) const;
    D3DXEVENTHANDLE add_event(unsigned track, EventKind kind, double start, double target, double duration = 0,
                              D3DXTRANSITION_TYPE transition = D3DXTRANSITION_LINEAR);
    void run_events(Track& t, double now);
    void fire_callbacks(unsigned track, double from, double to, ID3DXAnimationCallbackHandler* handler) const;
    void sample_track(Track& t) const;
    void write_outputs();

    unsigned long references_ = 1;
    double time_ = 0.0;
    float priority_blend_ = 0.0f;
    D3DXEVENTHANDLE next_event_ = 1;
    std::vector<Output> outputs_;
    std::vector<ID3DXAnimationSet*> sets_;
    std::vector<Track> tracks_;
};
