#pragma once
// The three answer-bubble kinds. Each pops once on its first trigger contact: pop sound, its
// class-wide pop notification, points through the score keeper, right or wrong feedback, a wait
// as long as the right-answer clip, `blow`, and its own removal.
//   Bubble          made by the wave controller; rests where it was made; `isGame` can switch
//                   scoring off.
//   BubbleDefault   flies on an arc around the world origin and is removed on arrival.
//   MinigameBubble  flies in a straight line; arriving untouched costs points once; shows its
//                   points in two labels.
#include <cstdint>
#include <vector>

#include "bubbles/BubbleCore.hpp"
#include "engine/assets.hpp"
#include "engine/ui.hpp"

class Bubble : public BubbleCore<Bubble> {
    ENGINE_COMPONENT(Bubble, BubbleCore<Bubble>)
public:
    enum class TypeObject : std::int32_t { Default = 0, GoodObject = 1, BadObject = 2 };

    int addPoints = 0;
    int subtractPoints = 0;  // added as set: a penalty is negative
    int multiplier = 0;
    TypeObject typeObject = TypeObject::Default;
    bool isKinematic = false;
    float speed = 0.0f;
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    int bubbleIndex = 0;
    bool randomSpeed = false;
    bool touched = false;
    bool isGame = true;
    engine::Ref<engine::AudioSource> bubblePopSound;
    engine::Ref<engine::AudioSource> wrongSound;
    engine::Ref<engine::AudioSource> correctSound;
    engine::Ref<engine::SceneObject> effectCorrect;
    engine::Ref<engine::SceneObject> effectWrong;
    engine::Ref<engine::SceneObject> effectBubble;

private:
    float currPosition = 0.0f;
    bool exploding = false;
    engine::Ref<engine::Transform> initialPosition;
    engine::Ref<engine::Transform> endPosition;

public:
    std::vector<engine::Asset<engine::Sprite>> incorrectSprites;
    engine::EventList<> blow;
    static engine::Static<engine::Signal<Bubble*>> OnValidateAnswer;

private:
    friend class BubbleCore<Bubble>;
    bool scoresPop() const { return isGame; }
    bool waitsBeforeRemoval() const { return isGame; }
};

class BubbleDefault : public BubbleCore<BubbleDefault> {
    ENGINE_COMPONENT(BubbleDefault, BubbleCore<BubbleDefault>)
public:
    enum class TypeObject : std::int32_t { Default = 0, GoodObject = 1, BadObject = 2 };

    int boolIndex = 0;
    int addPoints = 0;
    int subtractPoints = 0;
    int multiplier = 0;
    int bubbleIndex = 0;
    TypeObject typeObject = TypeObject::Default;
    bool isKinematic = false;
    bool touched = false;
    float speed = 0.0f;  // fraction of the path flown per second
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    bool randomSpeed = false;
    engine::Ref<engine::AudioSource> bubblePopSound;
    engine::Ref<engine::AudioSource> wrongSound;
    engine::Ref<engine::AudioSource> correctSound;
    engine::Ref<engine::SceneObject> effectCorrect;
    engine::Ref<engine::SceneObject> effectWrong;
    engine::Ref<engine::SceneObject> effectBubble;

private:
    float currPosition = 0.0f;
    bool exploding = false;
    engine::Ref<engine::Transform> initialPosition;
    engine::Ref<engine::Transform> endPosition;

public:
    std::vector<engine::Asset<engine::Sprite>> incorrectSprites;
    engine::EventList<> blow;
    static engine::Static<engine::Signal<BubbleDefault*>> OnValidateAnswer;

protected:
    void update() override;

private:
    friend class BubbleCore<BubbleDefault>;
};

class MinigameBubble : public BubbleCore<MinigameBubble> {
    ENGINE_COMPONENT(MinigameBubble, BubbleCore<MinigameBubble>)
public:
    enum class TypeObject : std::int32_t { Default = 0, GoodObject = 1, BadObject = 2 };

    int boolIndex = 0;
    int addPoints = 0;
    int subtractPoints = 0;
    int multiplier = 0;
    int bubbleIndex = 0;
    TypeObject typeObject = TypeObject::Default;
    bool isKinematic = false;
    bool touched = false;
    bool isSpecial = false;
    float speed = 0.0f;
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    bool randomSpeed = false;

private:
    int count = 0;  // 1 once the miss penalty has been charged

public:
    engine::Ref<engine::AudioSource> bubblePopSound;
    engine::Ref<engine::AudioSource> wrongSound;
    engine::Ref<engine::AudioSource> correctSound;
    engine::Ref<engine::SceneObject> effectCorrect;
    engine::Ref<engine::SceneObject> effectWrong;
    engine::Ref<engine::SceneObject> effectBubble;
    engine::Ref<engine::SceneObject> effectSpecial;

private:
    engine::Ref<engine::Text> scoreGood;
    engine::Ref<engine::Text> scoreBad;
    float currPosition = 0.0f;
    bool exploding = false;

public:
    bool letPass = false;  // arriving untouched costs nothing

private:
    engine::Ref<engine::Transform> initialPosition;
    engine::Ref<engine::Transform> endPosition;

public:
    std::vector<engine::Asset<engine::Sprite>> incorrectSprites;
    engine::EventList<> blow;
    static engine::Static<engine::Signal<MinigameBubble*>> OnValidateAnswer;

protected:
    void update() override;

private:
    friend class BubbleCore<MinigameBubble>;
    void writePoints(bool right);
    bool removalScheduled_ = false;
    bool specialReported_ = false;
};
