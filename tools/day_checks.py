#!/usr/bin/env python3
"""Checks of the school day on headless runs of seed 1 at speed 7, read from their dumps.

    python3 tools/day_checks.py build/release/app/school

Runs `school run --until T --speed 7 --seed 1 --dump` for the times it needs (each in a fresh data
folder), then checks the morning's free time and toilet visit (07:58), the first PE lesson
(08:20), club time (15:30) and that two runs of one seed dump the same world. Prints one line per
check and exits non-zero when one fails.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

SCENE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'scenes', 'school.json')
TOILET_TIMES = ['07:01', '07:03', '07:06', '07:10', '07:20', '07:30', '07:50', '07:58']
failed = []


def check(cond, what):
    print(('PASS ' if cond else 'FAIL ') + what)
    if not cond:
        failed.append(what)


def run(school, folder, until, name):
    dump = os.path.join(folder, name + '.json')
    subprocess.run([school, 'run', '--until', until, '--speed', '7', '--seed', '1',
                    '--data', os.path.join(folder, 'data-' + name), '--dump', dump],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(dump) as f:
        return json.load(f)


def positions(d):
    return {o['path']: o['position'] for o in d['objects']}


def morning(dumps):
    print('-- 07:58: free time and the toilet')
    hist = [(t, dumps[t]['characters'][15]['state'], dumps[t]['main']['Toilet01']) for t in TOILET_TIMES]
    print('  student 15 (state, Toilet01): ' + ', '.join('%s %d %d' % h for h in hist))
    check(any(s == 18 for _, s, _ in hist[:3]), 'student 15 goes to the toilet in the first minutes')
    check(any(t == 15 for _, _, t in hist), 'student 15 holds Toilet01')
    d = dumps['07:58']
    c = d['characters'][15]
    check(c['state'] != 18 and c['urine'] < 5 and d['main']['Toilet01'] == -1,
          'student 15 out of state 18 (%d) with urine %.2f, Toilet01 %d' % (c['state'], c['urine'], d['main']['Toilet01']))
    kinds, boysToilet = {}, []
    for c in d['characters']:
        if not c or c['type'] != 0 or c['no'] == 2 or c['state'] != 0 or c['isDead'] or c['isExit']:
            continue
        g = c['goal'] or ''
        if '/WayPoint/way' in g: k = 'way point'
        elif 'Toilet03' in g: k = 'toilet corridor'
        elif '/School/FreeSeat/Chair' in g: k = 'free seat'
        elif g and g == d['main']['studentChair'][c['no']]: k = 'desk'
        elif c['goalNo'] >= 0: k = 'person'
        elif not g: k = 'random point'
        else: k = 'other ' + g
        kinds.setdefault(k, []).append(c['no'])
        if c['sex'] == 1 and 'Toilet03' in g:
            boysToilet.append(c['no'])
    print('  free-time goals: ' + ', '.join('%s %d' % (k, len(v)) for k, v in sorted(kinds.items())))
    check(not any(k.startswith('other') for k in kinds), 'every student in free time heads for a place free time chooses')
    check(not boysToilet, 'no boy heads for toilet03 %s' % boysToilet)
    pos = positions(d)
    for no in range(48, 54):
        c = d['characters'][no]
        g = c['goal'] or ''
        off = math.dist(pos[g], c['position']) if g in pos else 99.0
        check(c['state'] == 0 and g.startswith('/School/TeacherRoom/Chair') and c['isSitdown'] and off < 1e-3,
              'class teacher %d sits at %s' % (no, g))
    p = d['characters'][55]
    check(p['goal'] == '/School/TeacherRoom/Chair (6)' and p['isSitdown'] and d['routines']['characters'][55] == [],
          'the principal sits at Chair (6) with no routine')
    maids = [c for c in d['characters'] if c and c['type'] == 47]
    check(maids and all(c['state'] == 35 for c in maids), 'the maids are in state 35')
    police = [c['no'] for c in d['characters'] if c and c['type'] == 45]
    moved = [n for n in police
             if min(math.dist(d['characters'][n]['position'], dumps[t]['characters'][n]['position']) for t in ['07:30', '07:50']) > 1.0]
    check(police and moved == police, 'the police %s change places' % police)


def lesson(d, scene):
    print('-- 08:20: the first PE lesson')
    state = {1: 9, 2: 10, 4: 25, 5: 29}
    costume = {1: (5, 2), 2: (3, 1), 4: (11, 0), 5: (5, 2)}
    ball = {1: 'ball', 2: 'ball2', 5: 'ball3'}
    pos = positions(d)
    pe = [c for c in d['characters'] if c and c['type'] == 0 and c['taikuNo'] and c['no'] != 2 and not c['isDead']]
    sports = sorted({c['taikuNo'] for c in pe})
    check(len(sports) == 1, 'one class at PE, sport %s' % sports)
    for c in pe:
        t = c['taikuNo']
        # A talk (state 19) keeps the lesson's state on the talk stack.
        talking = c['state'] == 19 and c['isCommunicate']
        check((c['state'] == state[t] or talking) and c['cosNo'] == costume[t][c['sex']],
              'pupil %d in state %d%s wearing %d' % (c['no'], c['state'], ' (in a talk)' if talking else '', c['cosNo']))
    for t in sports:
        if t in ball:
            start = [float(x) for x in re.search(r'"name": "%s", "position": \[([^\]]*)\]' % ball[t], scene).group(1).split(',')]
            gone = math.dist(start, pos['/' + ball[t]])
            check(gone > 0.5, '/%s has left its start (%.1f m)' % (ball[t], gone))
        if t == 4:
            far = [c['no'] for c in pe if math.dist(c['position'], pos['/WayPoint/karate']) > 5.0]
            check(not far, 'karate pupils within 5 m of /WayPoint/karate %s' % far)


def clubs(d):
    print('-- 15:30: club time')
    point = {9: '/WayPoint/tennis', 10: '/WayPoint/pool', 23: '/WayPoint/game', 25: '/WayPoint/karate', 29: '/WayPoint/baske'}
    ball = {9: '/ball', 10: '/ball2', 29: '/ball3'}
    state = {1: 9, 2: 10, 3: 23, 4: 25, 5: 29}
    pos = positions(d)
    for c in d['characters']:
        if not c or c['type'] != 0 or c['no'] == 2 or not 1 <= c['clubNo'] <= 5 or c['isDead'] or c['isExit']:
            continue
        # The game club needs no kit; for a sport a taikuNo left from the 14:00 lesson wins.
        sport = 3 if c['clubNo'] == 3 else (c['taikuNo'] or c['clubNo'])
        s = c['state']
        if s not in point:
            check(False, 'member %d in state %d' % (c['no'], s))
            continue
        at = math.dist(c['position'], pos[point[s]])
        if s in ball:
            # Waiting: within the roam (4 m square steps around the point plus the path bias).
            good = at <= 8.0 or c['goal'] == ball[s] or math.dist(c['goalPos'], pos[point[s]]) <= 8.0
        elif s == 25:
            good = at <= 5.0
        else:
            good = c['isSitdown'] or at <= 8.0
        check(state[sport] == s and good, 'member %d (club %d) in state %d, %.1f m from %s' % (c['no'], c['clubNo'], s, at, point[s]))
    seats = [10, 31, 32, 33, 34, 35, 36]
    held = [d['main']['FreeSeats'][k] for k in seats]
    club = [k for k, h in zip(seats, held) if h >= 0 and d['characters'][h]['clubNo'] == 3]
    print('  game-club seats: %s' % list(zip(seats, held)))
    free = [k for k, h in zip(seats, held) if h < 0 or d['characters'][h]['clubNo'] == 3]
    check(club and club == free[:len(club)], 'the game club holds %s, the first of 10, 31..36 nobody else claims' % club)


def same(a, b):
    print('-- the same seed, the same dump')
    for d in (a, b):
        d['main'].pop('uuid', None)
        if isinstance(d['main'].get('env1'), dict):
            d['main']['env1'].pop('uuid', None)
            d['main']['env1'].pop('uniqueStr', None)
    check(a == b, 'two runs to 07:58 dump the same world')


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    school = sys.argv[1]
    with open(SCENE) as f:
        scene = f.read()
    with tempfile.TemporaryDirectory(prefix='day-checks-') as folder:
        jobs = [(t, t) for t in TOILET_TIMES] + [('08:20', '08:20'), ('15:30', '15:30'), ('07:58', 'again')]
        with ThreadPoolExecutor(max_workers=4) as pool:
            runs = list(pool.map(lambda j: run(school, folder, j[0], j[1].replace(':', '')), jobs))
        dumps = {name: d for (_, name), d in zip(jobs, runs)}
    morning(dumps)
    lesson(dumps['08:20'], scene)
    clubs(dumps['15:30'])
    same(dumps['07:58'], dumps['again'])
    print('%d checks failed' % len(failed) if failed else 'every check passed')
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
