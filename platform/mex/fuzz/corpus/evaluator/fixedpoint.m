f = fi([0.25 -0.75], 1, 16, 15); d = double(f); w = get(f, 'WordLength');
