function t = Boolean(varargin)
  t = struct('type', 'Boolean', 'args', {varargin});
end
