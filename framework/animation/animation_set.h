// The animation-set interface the controller plays: a named bundle of animations, each
// giving scale, rotation and translation of one frame over time.
//
// Positions given to a set are seconds; key times inside a set are source ticks
// (seconds = ticks / GetSourceTicksPerSecond()). Sets are reference-counted: whoever
// keeps a pointer holds a reference and gives it back with Release().
#pragma once

#include <cstddef>

#include "framework/maths/d3dx_math.h"
#include "framework/result.h"

enum D3DXPLAYBACK_TYPE {
    D3DXPLAY_LOOP = 0,
    D3DXPLAY_ONCE = 1,
    D3DXPLAY_PINGPONG = 2,
};

// A point of a set's timeline at which the controller hands data to a callback handler.
struct D3DXKEY_CALLBACK {
    float Time = 0;  // ticks
    void* pCallbackData = nullptr;
};

// GetCallback flags
constexpr unsigned D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION = 0x1;

constexpr HRESULT D3DERR_NOTFOUND = static_cast<HRESULT>(0x88760866u);

class ID3DXAnimationSet {
public:
    ID3DXAnimationSet() = default;
    ID3DXAnimationSet(const ID3DXAnimationSet&) = delete;
    ID3DXAnimationSet& operator=(const ID3DXAnimationSet&) = delete;

    unsigned long AddRef() { return ++references_; }
    // Deletes the set when the last reference goes.
    unsigned long Release();

    virtual const char* GetName() const = 0;
    // Length of one pass in seconds.
    virtual double GetPeriod() const = 0;
    // Maps a track position (seconds, any value) into the period under the playback type.
    double GetPeriodicPosition(double position) const;
    virtual unsigned GetNumAnimations() const = 0;
    virtual HRESULT GetAnimationNameByIndex(unsigned index, const char** name) const = 0;
    HRESULT GetAnimationIndexByName(const char* name, unsigned* index) const;
    // Scale, rotation and translation of one animation at a periodic position (seconds).
    // Positions before the first key hold the first key, after the last key the last one.
    virtual HRESULT GetSRT(double periodic_position, unsigned animation, D3DXVECTOR3* scale,
                           D3DXQUATERNION* rotation, D3DXVECTOR3* translation) const = 0;
    // The first callback key at or after position (seconds on the track, not wrapped);
    // D3DERR_NOTFOUND when the set has none ahead.
    virtual HRESULT GetCallback(double position, unsigned flags, double* callback_position,
                                void** callback_data) const;

    virtual double GetSourceTicksPerSecond() const = 0;
    virtual D3DXPLAYBACK_TYPE GetPlaybackType() const = 0;
    // Bytes held by the set's animation data (keys, names, tables), for memory figures.
    virtual std::size_t GetMemorySize() const = 0;

protected:
    virtual ~ID3DXAnimationSet() = default;

private:
    unsigned long references_ = 1;
};

// Maps a position into [0, period] for the playback type; a zero period maps to 0.
double periodic_position(D3DXPLAYBACK_TYPE playback, double period, double position);
