s = struct('ShowProgressBar', false, 'List', {{'a', 'b'}}); v = evalin('base', '2^-1 + pi');
