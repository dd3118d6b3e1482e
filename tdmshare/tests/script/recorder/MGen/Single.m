function t = Single(varargin)
  t = struct('type', 'Single', 'args', {varargin});
end
