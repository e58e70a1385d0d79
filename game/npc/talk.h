// The roll of a talk between characters: what the starter does with its whole roll of 0..10000
// at its opinion of the partner (npc/talk.cpp runs it).
#pragma once

namespace game::npc {

enum class TalkMove { Compliment, Insult, Silence };

// The roll a compliment must beat, by the starter's opinion of the partner (first match: above
// 30, above 10, below -30, below -10, else the middle).
int talkThreshold(float opinion);
// Above the threshold a compliment, from 1001 up to it an insult, 1000 and below silence.
TalkMove talkMove(int roll, float opinion);

}  // namespace game::npc
